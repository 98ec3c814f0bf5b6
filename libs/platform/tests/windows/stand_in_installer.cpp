// Test installer: "<new file> <program file> <result file>". Replaces the program's file with
// the new one as an installer does, waiting a few seconds for the program to let go of it, and
// fails when the file stays in use (a process runs from it). The result file says "replaced" or
// "locked".
#include <windows.h>

#include <string>

namespace {

void write_result(const wchar_t* path, const char* text) {
  HANDLE h = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(h, text, static_cast<DWORD>(std::char_traits<char>::length(text)), &written, nullptr);
  ::CloseHandle(h);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  for (int attempt = 0; attempt < 50; ++attempt) {
    // Writing to the file of a running program is refused while it runs.
    HANDLE h = ::CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      ::CloseHandle(h);
      if (::CopyFileW(argv[1], argv[2], FALSE)) {
        write_result(argv[3], "replaced");
        return 0;
      }
    }
    ::Sleep(100);
  }
  write_result(argv[3], "locked");
  return 1;
}
