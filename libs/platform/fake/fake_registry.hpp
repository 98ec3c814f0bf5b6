// A registry that tests fill by hand.
#pragma once

#include "vnk/platform/registry.hpp"

namespace vnk::platform {

class FakeRegistry final : public MemoryRegistry {};

}  // namespace vnk::platform
