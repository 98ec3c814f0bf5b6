// The overlay's keys and gamepad combinations, and the names the settings give them: one table
// for the settings and the overlay state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace vnk::app {

enum class OverlayKey : std::uint8_t { Grave = 0, F8 = 1, Insert = 2, Home = 3, Off = 4 };
enum class PadCombo : std::uint8_t { Off = 0, ViewMenu = 1, ViewRb = 2, LbRbView = 3, L3R3 = 4 };

template <class E>
using NameTable = std::array<std::pair<E, std::string_view>, 5>;

inline constexpr NameTable<OverlayKey> kOverlayKeyNames{{{OverlayKey::Grave, "grave"},
                                                         {OverlayKey::F8, "f8"},
                                                         {OverlayKey::Insert, "insert"},
                                                         {OverlayKey::Home, "home"},
                                                         {OverlayKey::Off, "off"}}};
inline constexpr NameTable<PadCombo> kPadComboNames{{{PadCombo::Off, "off"},
                                                     {PadCombo::ViewMenu, "view_menu"},
                                                     {PadCombo::ViewRb, "view_rb"},
                                                     {PadCombo::LbRbView, "lb_rb_view"},
                                                     {PadCombo::L3R3, "l3_r3"}}};
// What a setting that names none of them stands for.
inline constexpr OverlayKey kDefaultOverlayKey = OverlayKey::Grave;
inline constexpr PadCombo kDefaultPadCombo = PadCombo::ViewMenu;

// The value of exactly this name; none for any other text.
template <class E>
constexpr std::optional<E> value_named(const NameTable<E>& table, std::string_view name) {
  for (const auto& [value, n] : table)
    if (n == name) return value;
  return std::nullopt;
}
// The name of the value.
template <class E>
constexpr std::string_view name_of(const NameTable<E>& table, E value) {
  for (const auto& [v, name] : table)
    if (v == value) return name;
  return {};
}

}  // namespace vnk::app
