// Windows error codes as the errno values the portable file code reports.
#pragma once

namespace vnk::core {

int errno_from_windows(unsigned long code);

}  // namespace vnk::core
