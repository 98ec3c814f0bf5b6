// Test child: writes the arguments after the first, as the C runtime read them, each ended by
// a NUL byte, to the file named by the first; the file appears whole (written, then renamed).
#include <windows.h>

#include <cstdio>
#include <string>

#include "vnk/core/text.hpp"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  std::string out;
  for (int i = 2; i < argc; ++i) {
    out += vnk::core::wide_to_utf8(argv[i]);
    out += '\0';
  }
  const std::wstring target = argv[1];
  const std::wstring temporary = target + L".part";
  FILE* f = ::_wfopen(temporary.c_str(), L"wb");
  if (!f) return 1;
  const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (std::fclose(f) != 0 || !written) return 1;
  return ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
