// The module snapshot of another process, taken again while Windows answers that the process
// is starting (ERROR_BAD_LENGTH, ERROR_PARTIAL_COPY): a few tries, a short pause between them.
#pragma once
#ifdef _WIN32

#include <windows.h>

#include <chrono>
#include <functional>

namespace vnk::platform {

// `take` is a CreateToolhelp32Snapshot call; its failures are read from GetLastError. Any other
// failure ends at once; INVALID_HANDLE_VALUE when no try succeeded.
HANDLE take_module_snapshot(const std::function<HANDLE()>& take, int tries = 5,
                            std::chrono::milliseconds pause = std::chrono::milliseconds(50));

}  // namespace vnk::platform

#endif
