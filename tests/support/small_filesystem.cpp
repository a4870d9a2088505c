// A tmpfs of a given size mounted over a test's folder, for full-disk faults on real files.
#include "support/small_filesystem.hpp"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace quillmor::testing {

SmallFilesystem::SmallFilesystem(const std::filesystem::path& folder, std::size_t bytes) : folder_(folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallFilesystem::~SmallFilesystem() {
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

void SmallFilesystem::fill() const {
  const int fd = ::open((folder_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::vector<char> block(64 * 1024, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  // The last few bytes a block write could not take.
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

void SmallFilesystem::fill_leaving(std::size_t bytes) const {
  fill();
  std::error_code ec;
  const auto filler = folder_ / "filler";
  const auto size = std::filesystem::file_size(filler, ec);
  if (!ec) std::filesystem::resize_file(filler, size > bytes ? size - bytes : 0, ec);
}

void SmallFilesystem::empty() const {
  std::error_code ec;
  std::filesystem::remove(folder_ / "filler", ec);
}

}  // namespace quillmor::testing
