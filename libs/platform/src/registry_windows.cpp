// The machine's registry on Windows. Keys are opened in the 64-bit view, so a path through
// WOW6432Node names the 32-bit programs' view, as on every 64-bit Windows.
#ifdef _WIN32

#include <windows.h>

#include <array>

#include "vnk/core/text.hpp"
#include "vnk/platform/registry.hpp"

namespace vnk::platform {
namespace {

// A value larger than this is not read: the program reads paths, names and numbers only.
constexpr DWORD kMaxValueBytes = 1u << 20;

struct Root {
  std::string_view name;
  HKEY key;
};

class Key {
 public:
  explicit Key(std::string_view key_text) {
    auto canonical = canonical_registry_key(key_text);
    if (!canonical) return;
    const std::array<Root, 5> roots{{{"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                                     {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                                     {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                                     {"HKEY_USERS", HKEY_USERS},
                                     {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}}};
    const std::string_view text = *canonical;
    const std::size_t cut = text.find('\\');
    const std::string_view root = text.substr(0, cut);
    const std::string sub = cut == std::string_view::npos ? std::string() : std::string(text.substr(cut + 1));
    for (const auto& r : roots) {
      if (r.name != root) continue;
      if (::RegOpenKeyExW(r.key, core::utf8_to_wide(sub).c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key_) != ERROR_SUCCESS)
        key_ = nullptr;
    }
  }
  ~Key() {
    if (key_) ::RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// The strings of REG_SZ / REG_MULTI_SZ data, each cut at its terminating NUL.
std::vector<std::string> strings_of(const std::vector<BYTE>& data) {
  std::wstring_view all(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
  std::vector<std::string> out;
  while (!all.empty()) {
    const std::size_t end = all.find(L'\0');
    const std::wstring_view one = all.substr(0, end);
    if (one.empty()) break;
    out.push_back(core::wide_to_utf8(one));
    if (end == std::wstring_view::npos) break;
    all.remove_prefix(end + 1);
  }
  return out;
}

std::optional<RegValue> decode(DWORD type, const std::vector<BYTE>& data) {
  auto number = [&](std::size_t size) {
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < size; ++i) n |= static_cast<std::uint64_t>(data[i]) << (8 * i);
    return n;
  };
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      auto strings = strings_of(data);
      std::string text = strings.empty() ? std::string() : std::move(strings.front());
      return type == REG_SZ ? RegValue::sz(std::move(text)) : RegValue::expand_sz(std::move(text));
    }
    case REG_MULTI_SZ:
      return RegValue::multi_sz(strings_of(data));
    case REG_DWORD:
      if (data.size() < 4) return std::nullopt;
      return RegValue::dword(static_cast<std::uint32_t>(number(4)));
    case REG_QWORD:
      if (data.size() < 8) return std::nullopt;
      return RegValue::qword(number(8));
    default:
      return std::nullopt;
  }
}

class WindowsRegistry final : public Registry {
 public:
  std::optional<RegValue> read_value(std::string_view key, std::string_view name) const override {
    Key k(key);
    if (!k.get()) return std::nullopt;
    const std::wstring value_name = core::utf8_to_wide(name);
    // The value may grow between the size query and the read: ask again a few times.
    for (int attempt = 0; attempt < 4; ++attempt) {
      DWORD type = 0, size = 0;
      if (::RegQueryValueExW(k.get(), value_name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
      if (size > kMaxValueBytes) return std::nullopt;
      std::vector<BYTE> data(size);
      LSTATUS rc = ::RegQueryValueExW(k.get(), value_name.c_str(), nullptr, &type, data.data(), &size);
      if (rc == ERROR_MORE_DATA) continue;
      if (rc != ERROR_SUCCESS) return std::nullopt;
      data.resize(size);
      return decode(type, data);
    }
    return std::nullopt;
  }

  std::vector<std::string> value_names(std::string_view key) const override {
    std::vector<std::string> names;
    Key k(key);
    if (!k.get()) return names;
    // Value names are at most 16383 characters long.
    std::wstring name(16384, L'\0');
    for (DWORD i = 0;; ++i) {
      DWORD length = static_cast<DWORD>(name.size());
      LSTATUS rc = ::RegEnumValueW(k.get(), i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
      if (rc != ERROR_SUCCESS) break;
      names.push_back(core::wide_to_utf8(std::wstring_view(name.data(), length)));
    }
    return names;
  }
};

}  // namespace

const Registry& system_registry() {
  static const WindowsRegistry r;
  return r;
}

}  // namespace vnk::platform

#endif
