// The season summary of a career save: the `career` record of the analysis.
#pragma once

#include <string>

namespace vnk::save {

struct CareerSummary {
  std::string date;  // the season date, "YYYY-MM-DD"
  friend bool operator==(const CareerSummary&, const CareerSummary&) = default;
};

}  // namespace vnk::save
