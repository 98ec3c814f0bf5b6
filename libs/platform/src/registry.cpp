#include "vnk/platform/registry.hpp"

#include <array>
#include <cstdlib>

#include "vnk/core/files.hpp"
#include "vnk/core/json.hpp"
#include "vnk/core/text.hpp"

namespace vnk::platform {
namespace {

struct RootName {
  std::string_view long_name;
  std::string_view short_name;
};
constexpr std::array<RootName, 5> kRoots{{
    {"HKEY_LOCAL_MACHINE", "HKLM"},
    {"HKEY_CURRENT_USER", "HKCU"},
    {"HKEY_CLASSES_ROOT", "HKCR"},
    {"HKEY_USERS", "HKU"},
    {"HKEY_CURRENT_CONFIG", "HKCC"},
}};

std::optional<std::string> lookup_form(std::string_view key) {
  auto canonical = canonical_registry_key(key);
  if (!canonical) return std::nullopt;
  return core::ascii_lower(*canonical);
}

std::optional<RegValue> value_from_json(const core::OrderedJson& v) {
  if (v.is_string()) return RegValue::sz(v.get<std::string>());
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    return n <= 0xFFFFFFFFULL ? RegValue::dword(static_cast<std::uint32_t>(n)) : RegValue::qword(n);
  }
  if (v.is_array()) {
    std::vector<std::string> strings;
    for (const auto& s : v) {
      if (!s.is_string()) return std::nullopt;
      strings.push_back(s.get<std::string>());
    }
    return RegValue::multi_sz(std::move(strings));
  }
  return std::nullopt;
}

#ifndef _WIN32
class FileRegistry final : public Registry {
 public:
  std::optional<RegValue> read_value(std::string_view key, std::string_view name) const override {
    return load().read_value(key, name);
  }
  std::vector<std::string> value_names(std::string_view key) const override { return load().value_names(key); }

 private:
  static MemoryRegistry load() {
    const char* file = std::getenv("VNK_REGISTRY_FILE");
    if (file == nullptr || *file == '\0') return {};
    auto text = core::read_file(file);
    if (!text) return {};
    return registry_from_json(*text);
  }
};
#endif

}  // namespace

std::optional<std::string> canonical_registry_key(std::string_view key) {
  auto pieces = core::split(key, '\\');
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i == 0) {
      for (const auto& r : kRoots) {
        if (core::ascii_iequals(pieces[0], r.long_name) || core::ascii_iequals(pieces[0], r.short_name)) out = r.long_name;
      }
      if (out.empty()) return std::nullopt;
      continue;
    }
    if (pieces[i].empty()) continue;
    out += '\\';
    out += pieces[i];
  }
  return out;
}

void MemoryRegistry::set(std::string_view key, std::string name, RegValue value) {
  auto k = lookup_form(key);
  if (!k) return;
  Values& values = keys_[*k];
  for (auto& [n, v] : values) {
    if (core::ascii_iequals(n, name)) {
      v = std::move(value);
      return;
    }
  }
  values.emplace_back(std::move(name), std::move(value));
}

const MemoryRegistry::Values* MemoryRegistry::find_key(std::string_view key) const {
  auto k = lookup_form(key);
  if (!k) return nullptr;
  auto it = keys_.find(*k);
  return it == keys_.end() ? nullptr : &it->second;
}

std::optional<RegValue> MemoryRegistry::read_value(std::string_view key, std::string_view name) const {
  const Values* values = find_key(key);
  if (values == nullptr) return std::nullopt;
  for (const auto& [n, v] : *values) {
    if (core::ascii_iequals(n, name)) return v;
  }
  return std::nullopt;
}

std::vector<std::string> MemoryRegistry::value_names(std::string_view key) const {
  std::vector<std::string> names;
  if (const Values* values = find_key(key)) {
    for (const auto& [n, v] : *values) names.push_back(n);
  }
  return names;
}

MemoryRegistry registry_from_json(std::string_view text) {
  MemoryRegistry reg;
  auto doc = core::parse_json_strict_ordered(text);
  if (!doc || !doc->is_object()) return reg;
  for (const auto& [key, values] : doc->items()) {
    if (!values.is_object() || !canonical_registry_key(key)) continue;
    for (const auto& [name, data] : values.items()) {
      if (auto v = value_from_json(data)) reg.set(key, name, std::move(*v));
    }
  }
  return reg;
}

#ifndef _WIN32
const Registry& system_registry() {
  static const FileRegistry r;
  return r;
}
#endif

}  // namespace vnk::platform
