// Where the hint window goes: a band at the top right of the game's monitor, sized by the
// monitor's scale factor.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vnk/platform/desktop.hpp"
#include "vnk/shell/shell.hpp"

namespace vnk::app {

struct HintGeometry {
  std::int32_t x = 0, y = 0, width = 0, height = 0;  // physical pixels
  bool operator==(const HintGeometry&) const = default;
};

// A scale factor that can be used: finite and greater than 0.
bool usable_scale(double s);

// The scale of the monitor `r` from the shell's list: the first monitor at the same
// physical position and size with a finite, positive scale; else `fallback`.
double monitor_scale(const platform::Rect& r, const std::vector<shell::Monitor>& monitors, double fallback);

// 400×64 at scale 1, a margin of 24 from the top and right edges, every product rounded
// half away from zero; cut to the monitor less one margin. A scale that is not finite and
// positive counts as 1.
HintGeometry hint_geometry(const platform::Rect& monitor, double scale);

}  // namespace vnk::app
