#include "db/kept_file.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "lib/logging.hpp"
#include "lib/utf8.hpp"
#include "platform/atomic_file.hpp"

namespace quillmor::db {

Result<std::optional<std::string>> read_kept_file(const std::filesystem::path& path, std::string_view phrase) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return std::optional<std::string>();
  std::ifstream in(path, std::ios::binary);
  if (!in) return os_error(std::string(phrase), errno ? errno : EIO);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return os_error(std::string(phrase), errno ? errno : EIO);
  if (!is_valid_utf8(text)) return Error(std::string(phrase) + ": stream did not contain valid UTF-8");
  return std::optional<std::string>(std::move(text));
}

void keep_unparsable_aside(const std::filesystem::path& path) {
  auto moved = platform::move_aside(path, "unreadable");
  if (moved) {
    log::warn(log::kDb, "kept an unreadable file aside",
              {{"file", log::quoted(path.string())}, {"kept_as", log::quoted(moved->string())}});
  } else {
    log::warn(log::kDb, "could not keep an unreadable file aside",
              {{"file", log::quoted(path.string())}, {"error", moved.error().display()}});
  }
}

std::string pretty_json(const Value& value) { return value.dump(2, ' ', false, Value::error_handler_t::replace); }

Status write_kept_file(const std::filesystem::path& path, const Value& value, std::string_view phrase) {
  if (auto s = platform::write_file_whole(path, pretty_json(value)); !s) {
    return Error(std::string(phrase) + ": " + s.error().display());
  }
  return {};
}

}  // namespace quillmor::db
