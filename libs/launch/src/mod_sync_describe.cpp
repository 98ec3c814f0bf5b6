#include "mod_sync.hpp"

#include <fmt/format.h>

#include "mods_util.hpp"
#include "vnk/core/windows_path.hpp"

namespace vnk::launch::detail {
namespace {

std::vector<std::string> dry_run_lines(const ModSyncPlan& plan, const ModSyncOutcome& outcome,
                                       const std::string& library_text) {
  std::vector<std::string> lines;
  lines.push_back(fmt::format("Dry-run ({}): kho \"{}\", sẽ xoá {} file, sẽ nạp {} file.",
                              plan.first_open ? "lần đầu" : "lần sau", library_text, outcome.removed.size(),
                              outcome.loaded.size()));
  if (!outcome.old_pack_folders.empty()) {
    std::vector<std::string> olds;
    for (const fs::path& p : outcome.old_pack_folders) olds.push_back(core::path_text(p));
    lines.push_back(fmt::format("Thư mục bản cũ sẽ xoá trong mod_cua_bo: {}", join(olds, ", ")));
  }
  if (!outcome.removed.empty()) {
    std::string line = "File sẽ xoá khỏi kho:";
    for (const fs::path& p : outcome.removed) line += "\n  - " + core::path_text(p);
    lines.push_back(std::move(line));
  }
  if (!outcome.loaded.empty())
    lines.push_back(fmt::format("File mod sẽ nạp ({}): {}", outcome.copied ? "chép khác ổ" : "liên kết cứng",
                                join(outcome.loaded, ", ")));
  return lines;
}

std::string done_line(const ModSyncPlan& plan, const ModSyncOutcome& outcome, const std::string& library_text) {
  if (plan.first_open)
    return fmt::format("Lần đầu mở bản Mod này: đã dọn kho mod{} (xoá {} file), nạp {} file mod của bản Mod vào \"{}\".",
                       cleaned_stores_text(plan), outcome.removed.size(), outcome.loaded.size(), library_text);
  if (!outcome.removed.empty() || !outcome.loaded.empty())
    return fmt::format("Kho mod \"{}\": đã nạp lại {} file mod của bản Mod, thay {} file hỏng.", library_text,
                       outcome.loaded.size(), outcome.removed.size());
  return fmt::format("Kho mod \"{}\" đã đủ toàn bộ mod của bản Mod.", library_text);
}

}  // namespace

std::string cleaned_stores_text(const ModSyncPlan& plan) {
  std::string text;
  for (const StorePlan& store : plan.stores)
    if (store.cleaning) text += fmt::format(" \"{}\"", core::path_text(store.folder));
  return text;
}

std::string describe_mod_sync(const ModSyncPlan& plan, const ModSyncOutcome& outcome, const fs::path& library,
                              bool dry_run) {
  const std::string library_text = core::path_text(library);
  std::vector<std::string> lines =
      dry_run ? dry_run_lines(plan, outcome, library_text) : std::vector{done_line(plan, outcome, library_text)};
  if (outcome.copied)
    lines.push_back(
        "Bản Mod nằm khác ổ với kho mod nên phải chép mod (tốn gấp đôi dung lượng). Nên giải nén bản Mod vào cùng ổ với "
        "game.");
  return join(lines, "\n");
}

std::string mod_sync_log_line(std::string_view time_stamp, const ModSyncPlan& plan, const ModSyncOutcome& outcome,
                              const fs::path& library, std::string_view source_label) {
  return fmt::format("{} | lan dau: {} | kho \"{}\" | tim theo: {} | da don:{} | xoa {} file, nap {} file\r\n",
                     time_stamp, plan.first_open ? "co" : "khong", core::path_text(library), source_label,
                     cleaned_stores_text(plan), outcome.removed.size(), outcome.loaded.size());
}

}  // namespace vnk::launch::detail
