// The one COM string helper the UnRAR library's Windows version check (a WMI query) calls.
// Compilers ship it in a support library that mingw-w64 lacks; it turns a text in the ANSI
// code page into a BSTR the caller frees with SysFreeString.
#ifdef _WIN32

#include <windows.h>
#include <comutil.h>

namespace _com_util {

BSTR WINAPI ConvertStringToBSTR(const char* text) {
  if (text == nullptr) return nullptr;
  const int units = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (units <= 0) return nullptr;
  BSTR out = ::SysAllocStringLen(nullptr, static_cast<UINT>(units - 1));
  if (out != nullptr) ::MultiByteToWideChar(CP_ACP, 0, text, -1, out, units);
  return out;
}

}  // namespace _com_util

#endif
