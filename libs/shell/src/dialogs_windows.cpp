/*
 * Shows the system's open dialog through COM and answers the chosen path as UTF-8. Both pickers
 * share run_open_dialog, which sets COM up on the calling thread, blocks until the user is done
 * and releases what it took. A cancelled dialog and a failed COM step both answer none.
 */
#ifdef _WIN32

#include "dialogs_windows.hpp"

#include <windows.h>
#include <objbase.h>
#include <shobjidl.h>

#include "vnk/core/text.hpp"

namespace vnk::shell {
namespace {

// Shows the system's open dialog, for one existing file or one folder, and answers the
// chosen item's file-system path.
std::optional<std::string> run_open_dialog(std::string_view title, const std::vector<FileFilter>& filters,
                                           bool folder) {
  HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::optional<std::string> answer;
  IFileOpenDialog* dialog = nullptr;
  if (SUCCEEDED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)))) {
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // Added to the dialog's default options rather than replacing them. FOS_NOCHANGEDIR keeps
    // browsing from changing the process's working directory.
    options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR | (folder ? FOS_PICKFOLDERS : FOS_FILEMUSTEXIST);
    dialog->SetOptions(options);
    dialog->SetTitle(core::utf8_to_wide(title).c_str());
    std::vector<std::wstring> texts;  // names and patterns, alive while the dialog is
    std::vector<COMDLG_FILTERSPEC> specs;
    for (const FileFilter& f : filters) {
      std::wstring pattern;
      // The extensions png and jpg give `*.png;*.jpg`.
      for (const std::string& ext : f.extensions) pattern += (pattern.empty() ? L"*." : L";*.") + core::utf8_to_wide(ext);
      texts.push_back(core::utf8_to_wide(f.name));
      texts.push_back(pattern);
    }
    // The pointers are taken only once `texts` is full: a later push_back could move the strings
    // and leave them dangling. Each name stands at an even index with its pattern right after it.
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2) specs.push_back({texts[i].c_str(), texts[i + 1].c_str()});
    if (!specs.empty()) dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
    IShellItem* item = nullptr;
    // Show returns a failure code when the user cancels, so GetResult is asked only after a
    // choice.
    if (SUCCEEDED(dialog->Show(nullptr)) && SUCCEEDED(dialog->GetResult(&item))) {
      PWSTR path = nullptr;
      if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        answer = core::wide_to_utf8(path);
        ::CoTaskMemFree(path);
      }
      item->Release();
    }
    dialog->Release();
  }
  // S_FALSE, for a thread where COM was already set up, is a success too and needs its matching
  // call. If the thread already has another apartment model, CoInitializeEx fails and there is
  // nothing to undo. The dialog must be released before this.
  if (SUCCEEDED(com)) ::CoUninitialize();
  return answer;
}

}  // namespace

std::optional<std::string> pick_file_windows(std::string_view title, const std::vector<FileFilter>& filters) {
  return run_open_dialog(title, filters, false);
}

std::optional<std::string> pick_folder_windows(std::string_view title) { return run_open_dialog(title, {}, true); }

}  // namespace vnk::shell

#endif  // _WIN32
