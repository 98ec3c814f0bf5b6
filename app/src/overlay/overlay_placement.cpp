/*
 * Works out the hint window's rectangle and a monitor's scale factor from the monitor's edges,
 * keeping no state. The arithmetic runs in 64 bits and is clamped before the casts back to 32, so
 * extreme edges or factors give a limited rectangle instead of an overflow. An unusable scale is
 * replaced before it reaches a product.
 */
#include "overlay/overlay_placement.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vnk::app {
namespace {

constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();

std::int64_t clamp32(std::int64_t v) { return std::clamp(v, kMin32, kMax32); }

// round(base · scale), half away from zero, clamped to 32 bits; NaN gives 0.
std::int64_t scaled(double base, double scale) {
  const double v = std::round(base * scale);
  if (std::isnan(v)) return 0;
  // The limits are tested before the cast, because converting a double outside the integer's range
  // is undefined. Infinities end here too; NaN had to go first, since it compares false with both
  // limits.
  if (v <= static_cast<double>(kMin32)) return kMin32;
  if (v >= static_cast<double>(kMax32)) return kMax32;
  return static_cast<std::int64_t>(v);
}

}  // namespace

bool usable_scale(double s) { return std::isfinite(s) && s > 0; }

double monitor_scale(const platform::Rect& r, const std::vector<shell::Monitor>& monitors, double fallback) {
  const std::int64_t w = std::max<std::int64_t>(std::int64_t(r.right) - r.left, 0);
  const std::int64_t h = std::max<std::int64_t>(std::int64_t(r.bottom) - r.top, 0);
  for (const shell::Monitor& m : monitors) {
    // The first monitor with this position and size ends the search, even when its scale is
    // unusable and the fallback is returned.
    if (m.x == r.left && m.y == r.top && m.width == w && m.height == h) return usable_scale(m.scale) ? m.scale : fallback;
  }
  return fallback;
}

HintGeometry hint_geometry(const platform::Rect& r, double scale) {
  if (!usable_scale(scale)) scale = 1.0;
  const std::int64_t m = scaled(24, scale);
  // At least 1 pixel remains after the margin. On 1920×1080 at scale 1.5 the margin is 36 and the
  // band 600×96, placed at x = 1920 - 36 - 600 = 1284, y = 36. A monitor 300 wide at scale 1
  // leaves 276, so the band is cut to 276 and starts at the left edge.
  const std::int64_t aw = std::max<std::int64_t>(clamp32(std::max<std::int64_t>(std::int64_t(r.right) - r.left, 1) - m), 1);
  const std::int64_t ah = std::max<std::int64_t>(clamp32(std::max<std::int64_t>(std::int64_t(r.bottom) - r.top, 1) - m), 1);
  std::int64_t w = scaled(400, scale);
  w = w <= 0 ? 1 : std::min(w, aw);
  std::int64_t h = scaled(64, scale);
  h = h <= 0 ? 1 : std::min(h, ah);
  return {static_cast<std::int32_t>(clamp32(std::int64_t(r.right) - m - w)), static_cast<std::int32_t>(clamp32(r.top + m)),
          static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
}

}  // namespace vnk::app
