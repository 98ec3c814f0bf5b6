// Calling commands of the table from tests, as a page would.
#pragma once

#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "program/app.hpp"
#include "program/commands.hpp"
#include "vnk/core/files.hpp"

namespace vnk::fixtures {

// Calls a command through the handler and waits for its answer; "<not handled>" for an
// unknown name.
inline app::Answer call_command(app::App& app, const std::string& name, core::Json args = core::Json::object()) {
  auto p = std::make_shared<std::promise<app::Answer>>();
  auto f = p->get_future();
  bool handled = app::app_invoke_handler(
      app, shell::CommandCall{name, std::move(args), "main", [p](app::Answer a) { p->set_value(std::move(a)); }});
  if (!handled) return std::unexpected(std::string("<not handled>"));
  return shell::whole_answer(f.get());
}

// The error text of an answer, or "<ok …>" for a value.
inline std::string answer_error(const app::Answer& a) { return a ? "<ok " + *a + ">" : a.error(); }

inline std::string file_text(const std::filesystem::path& p) { return core::read_file(p).value_or("<missing>"); }

}  // namespace vnk::fixtures
