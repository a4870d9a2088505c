#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace quillmor::platform {
namespace {

constexpr std::size_t kTempRandomChars = 6;  // mkstemp's XXXXXX

// What the name of every temporary file of a write of `target` starts with: hidden, then the
// target's own name.
std::string temp_lead(const std::filesystem::path& target) { return "." + target.filename().string() + ".tmp-"; }

// A temporary file beside the target, removed again unless it was given its final name.
class TempFile {
 public:
  static Result<TempFile> create(const std::filesystem::path& target) {
    std::string pattern = (target.parent_path() / (temp_lead(target) + "XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) return os_error(errno);
    return TempFile(std::string(buffer.data()), fd);
  }
  TempFile(TempFile&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_), keep_(other.keep_) {
    other.fd_ = -1;
    other.keep_ = true;
  }
  TempFile& operator=(TempFile&&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!keep_) ::unlink(path_.c_str());
  }

  Status write_all(std::string_view bytes) {
    // mkstemp makes the file 0600; the files we keep get the usual rw-r--r--. (Asking for the
    // umask would mean changing it, which races with every other thread creating files.)
    ::fchmod(fd_, 0644);
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return os_error(errno);
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::fsync(fd_) != 0) return os_error(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return os_error(errno);
    return {};
  }

  const std::string& path() const { return path_; }
  void keep() { keep_ = true; }

 private:
  TempFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::string path_;
  int fd_;
  bool keep_ = false;
};

Result<TempFile> filled_temp(const std::filesystem::path& path, std::string_view bytes) {
  auto temp = TempFile::create(path);
  if (!temp) return temp.error();
  if (auto s = temp->write_all(bytes); !s) return s.error();
  return std::move(*temp);
}

}  // namespace

Status write_file_whole(const std::filesystem::path& path, std::string_view bytes) {
  auto temp = filled_temp(path, bytes);
  if (!temp) return temp.error();
  if (::rename(temp->path().c_str(), path.c_str()) != 0) return os_error(errno);
  temp->keep();
  return {};
}

void remove_unfinished_writes(const std::filesystem::path& path) {
  const std::string lead = temp_lead(path);
  std::error_code ec;
  std::filesystem::directory_iterator it(path.parent_path(), ec);
  if (ec) return;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (name.size() == lead.size() + kTempRandomChars && name.starts_with(lead)) ::unlink(it->path().c_str());
  }
}

Status write_new_file_whole(const std::filesystem::path& path, std::string_view bytes) {
  auto temp = filled_temp(path, bytes);
  if (!temp) return temp.error();
  // link() refuses an existing name, so a file already there is never replaced.
  if (::link(temp->path().c_str(), path.c_str()) != 0) return os_error(errno);
  return {};
}

Result<std::filesystem::path> move_aside(const std::filesystem::path& path, std::string_view suffix) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  const std::string base = path.string() + "." + std::string(suffix) + "-" + std::to_string(ms);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string candidate = attempt == 0 ? base : base + "-" + std::to_string(attempt);
    // A hard link first, so an earlier file kept aside under the same name is never overwritten.
    if (::link(path.c_str(), candidate.c_str()) == 0) {
      if (::unlink(path.c_str()) != 0) return os_error(errno);
      return std::filesystem::path(candidate);
    }
    // A folder cannot be linked; it is renamed, again never over an existing name.
    if (errno == EPERM &&
        ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
      return std::filesystem::path(candidate);
    }
    if (errno != EEXIST) return os_error(errno);
  }
  return os_error(EEXIST);
}

}  // namespace quillmor::platform
