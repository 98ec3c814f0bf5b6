#include "vnk/shell/host.hpp"

namespace vnk::shell {

// The desktop window comes with the desktop host; until then the loopback host serves.
std::unique_ptr<Host> make_gtk_host() { return nullptr; }

}  // namespace vnk::shell
