// The club view of a career save: the `club` record of the analysis.
#pragma once

namespace vnk::save {

struct ClubView {
  friend bool operator==(const ClubView&, const ClubView&) = default;
};

}  // namespace vnk::save
