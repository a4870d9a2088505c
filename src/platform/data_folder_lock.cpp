#include "platform/data_folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "lib/logging.hpp"

namespace quillmor::platform {

Result<DataFolderLock> DataFolderLock::take(const std::filesystem::path& data_dir) {
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) return os_error(ec.value()).context("creating data directory");
  // Close-on-exec: a program we start (the file manager) must not keep the folder held after we end.
  const auto path = data_dir / kDataFolderLockFileName;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return os_error(errno).context("locking the data folder");
  DataFolderLock lock(fd);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return Error("another Quillmor is already running on this data folder", kDataFolderInUse);
    // A filesystem without locks (some network homes) cannot tell us; refusing every start there
    // would leave the user with no program at all.
    if (errno == ENOLCK || errno == EOPNOTSUPP) {
      log::warn(log::kLib, "the data folder cannot be locked here; a second start would not be refused",
                {{"path", log::quoted(path.string())}});
      return lock;
    }
    return os_error(errno).context("locking the data folder");
  }
  return lock;
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace quillmor::platform
