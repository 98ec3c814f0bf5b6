// What the installer's private file is alike on every system.
#include "installer_file.hpp"

namespace vnk::update {

InstallerFile::InstallerFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
InstallerFile::InstallerFile(InstallerFile&&) noexcept = default;
InstallerFile& InstallerFile::operator=(InstallerFile&&) noexcept = default;
InstallerFile::~InstallerFile() = default;
const std::filesystem::path& InstallerFile::path() const { return impl_->file; }

}  // namespace vnk::update
