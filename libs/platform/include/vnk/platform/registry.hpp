// The Windows registry: reading one value and listing a key's value names.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vnk::platform {

// The value types the program reads, numbered as the system numbers them.
enum class RegType : std::uint32_t { Sz = 1, ExpandSz = 2, Dword = 4, MultiSz = 7, Qword = 11 };

struct RegValue {
  RegType type = RegType::Sz;
  std::string text;                  // Sz, ExpandSz
  std::vector<std::string> strings;  // MultiSz
  std::uint64_t number = 0;          // Dword, Qword

  static RegValue sz(std::string text) { return {RegType::Sz, std::move(text), {}, 0}; }
  static RegValue expand_sz(std::string text) { return {RegType::ExpandSz, std::move(text), {}, 0}; }
  static RegValue multi_sz(std::vector<std::string> strings) { return {RegType::MultiSz, {}, std::move(strings), 0}; }
  static RegValue dword(std::uint32_t n) { return {RegType::Dword, {}, {}, n}; }
  static RegValue qword(std::uint64_t n) { return {RegType::Qword, {}, {}, n}; }
  friend bool operator==(const RegValue&, const RegValue&) = default;
};

// A key text is a root (HKEY_LOCAL_MACHINE or HKLM, HKEY_CURRENT_USER or HKCU, HKEY_CLASSES_ROOT
// or HKCR, HKEY_USERS or HKU, HKEY_CURRENT_CONFIG or HKCC) and the sub-key path, separated by
// backslashes. Keys and value names are compared ignoring ASCII case. Nothing is cached: every
// call reads the registry anew.
class Registry {
 public:
  virtual ~Registry() = default;
  virtual std::optional<RegValue> read_value(std::string_view key, std::string_view name) const = 0;
  // The names of the key's values in enumeration order; empty when the key cannot be opened.
  virtual std::vector<std::string> value_names(std::string_view key) const = 0;
};

// The key with its root in the long form, empty path pieces dropped (so no doubled or trailing
// backslash); none when the root is not one of the five.
std::optional<std::string> canonical_registry_key(std::string_view key);

// A registry held in memory: the fake for tests and the store behind the Linux stand-in.
class MemoryRegistry : public Registry {
 public:
  // Adds the value, or replaces the value of that name; the key is created when missing.
  void set(std::string_view key, std::string name, RegValue value);
  void set(std::string_view key, std::string name, std::string text) { set(key, std::move(name), RegValue::sz(std::move(text))); }

  std::optional<RegValue> read_value(std::string_view key, std::string_view name) const override;
  std::vector<std::string> value_names(std::string_view key) const override;

 private:
  using Values = std::vector<std::pair<std::string, RegValue>>;
  const Values* find_key(std::string_view key) const;
  // Canonical key text, lower-cased (ASCII) → values in insertion order.
  std::map<std::string, Values> keys_;
};

// Reads the stand-in file's content: one JSON object whose members name keys (full key text)
// and hold objects of values. A string is REG_SZ, an unsigned number up to 0xFFFFFFFF is
// REG_DWORD, a larger one REG_QWORD, an array of strings REG_MULTI_SZ; other members are
// skipped, and so is a key whose root is unknown. Text that is not such an object gives an
// empty registry.
MemoryRegistry registry_from_json(std::string_view text);

// The machine's registry. On Linux: the JSON file named by VNK_REGISTRY_FILE, read at every
// call; empty when the variable is unset or the file cannot be read.
const Registry& system_registry();

}  // namespace vnk::platform
