/*
 * Reads a small file into memory and writes a JSON value back, putting the caller's phrase in
 * front of failures. The reset log reads through here, parses the text itself, and asks for the
 * file to be moved aside when the parse fails, before it writes the replacement.
 */
#include "db/kept_file.hpp"

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "lib/logging.hpp"
#include "lib/utf8.hpp"
#include "platform/atomic_file.hpp"

namespace quillmor::db {

Result<std::optional<std::string>> read_kept_file(const std::filesystem::path& path, std::string_view phrase) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return std::optional<std::string>();
  // A folder (or anything else) under the file's name cannot hold the list; the caller treats it
  // like a text that does not parse.
  if (!S_ISREG(info.st_mode)) {
    // The kind is what read_reset_log tests to tell this case from a real read failure. Checking
    // before open also matters for a FIFO, where opening to read would block until a writer came.
    Error not_a_file = os_error(std::string(phrase), S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    return Error(not_a_file.display(), kNotAFile);
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os_error(std::string(phrase), errno);
  std::string text;
  char buffer[64 * 1024];
  int failure = 0;
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Saved at once, because close may overwrite errno.
    if (n < 0) failure = errno;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (failure != 0) return os_error(std::string(phrase), failure);
  // Checked on the joined text, since a multi-byte character may straddle two 64 KiB reads.
  if (!is_valid_utf8(text)) return Error(std::string(phrase) + ": stream did not contain valid UTF-8");
  return std::optional<std::string>(std::move(text));
}

bool keep_unparsable_aside(const std::filesystem::path& path) {
  auto moved = platform::move_aside(path, "unreadable");
  if (moved) {
    log::warn(log::kDb, "kept an unreadable file aside",
              {{"file", log::quoted(path.string())}, {"kept_as", log::quoted(moved->string())}});
    return true;
  }
  log::warn(log::kDb, "could not keep an unreadable file aside",
            {{"file", log::quoted(path.string())}, {"error", moved.error().display()}});
  return false;
}

// The replace handler writes U+FFFD for a bad byte where the default would throw.
std::string pretty_json(const Value& value) { return value.dump(2, ' ', false, Value::error_handler_t::replace); }

Status write_kept_file(const std::filesystem::path& path, const Value& value, std::string_view phrase) {
  if (auto s = platform::write_file_whole(path, pretty_json(value)); !s) {
    return Error(std::string(phrase) + ": " + s.error().display());
  }
  return {};
}

}  // namespace quillmor::db
