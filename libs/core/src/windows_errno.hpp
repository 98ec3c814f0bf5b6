// Windows error codes as the errno values the portable file code reports.
#pragma once

namespace vnk::core {

// The errno value a Windows error code is reported as. The code is kept for the thread, so
// os_error_text of that errno value words it with the system's text for the code.
int errno_from_windows(unsigned long code);
// After a C runtime file call failed: keeps the Windows error behind its errno value (the
// runtime's _doserrno, cleared by clear_crt_error before the call), for os_error_text.
void clear_crt_error();
void keep_crt_error();
// The Windows code behind the errno value, when the last failure of this thread kept one;
// taken once.
unsigned long take_windows_error(int errno_value);

}  // namespace vnk::core
