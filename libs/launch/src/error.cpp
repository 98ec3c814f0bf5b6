/*
 * Builds launch errors and turns them into display text. Each factory sets the kind and just the
 * fields its text needs, so launch_error_display picks the fields by kind and the rest stay at
 * their defaults.
 */
#include "vnk/launch/error.hpp"

#include <fmt/format.h>

#include "texts.hpp"
#include "vnk/core/files.hpp"

namespace vnk::launch {

LaunchError LaunchError::pack_not_found(std::filesystem::path searched) {
  LaunchError e;
  e.kind = Kind::PackNotFound;
  e.path = std::move(searched);
  return e;
}

LaunchError LaunchError::io(std::string context, std::string system_error) {
  LaunchError e;
  e.kind = Kind::Io;
  e.context = std::move(context);
  e.system_error = std::move(system_error);
  return e;
}

LaunchError LaunchError::text(std::string message) {
  LaunchError e;
  e.kind = Kind::Message;
  e.message = std::move(message);
  return e;
}

std::string launch_error_display(const LaunchError& e) {
  switch (e.kind) {
    case LaunchError::Kind::PackNotFound:
      return texts::pack_not_found(core::path_text(e.path));
    case LaunchError::Kind::Io:
      // Context "read" with system error "denied" gives "read: denied".
      return fmt::format("{}: {}", e.context, e.system_error);
    case LaunchError::Kind::Message:
      break;
  }
  return e.message;
}

}  // namespace vnk::launch
