// The notice of a damaged database file, shared by standard error and the window's dialog.
#include "app/damaged_database.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "db/backups.hpp"
#include "db/database.hpp"

namespace quillmor {
namespace {

// Both texts are also markers: database_file_expected() returns them as errors and
// database_notice() finds them again by their wording.
constexpr const char* kMissing = "the database file is missing while snapshots of it exist";
constexpr const char* kEmpty = "the database file is empty while snapshots of it exist";

// Searches every cause for the text as a part of it, so an error still matches after context has
// been wrapped around it.
bool chain_holds(const Error& error, std::string_view text) {
  for (const auto& cause : error.chain()) {
    if (cause.find(text) != std::string::npos) return true;
  }
  return false;
}

// lstat does not follow links, so a symbolic link to a folder does not count as a folder.
bool is_folder(const std::filesystem::path& path) {
  struct stat info{};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// True at the first non-empty regular file with a snapshot's name. A backups folder that is
// missing or cannot be read counts as holding none.
bool snapshots_exist(const std::filesystem::path& data_dir) {
  std::error_code ec;
  std::filesystem::directory_iterator it(data_dir / "backups", ec);
  if (ec) return false;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    struct stat info{};
    if (db::is_snapshot_file_name(it->path().filename().string()) && ::lstat(it->path().c_str(), &info) == 0 &&
        S_ISREG(info.st_mode) && info.st_size > 0) {
      return true;
    }
  }
  return false;
}

// The -wal and -shm files have to go as well, because SQLite would otherwise take them as
// belonging to the restored copy.
std::string way_back(const std::filesystem::path& data_dir) {
  const auto file = data_dir / db::kDatabaseFileName;
  const std::string name = db::kDatabaseFileName;
  return "Snapshots of the database are kept in:\n"
         "    " + (data_dir / "backups").string() + "\n"
         "To restore one: move what is at that place, and any " + name + "-wal and " + name +
         "-shm beside it, out of that folder; copy the snapshot you want (the newest didadir-*.sqlite is usually the "
         "one) to " + file.string() + "; then start Quillmor again.";
}

}  // namespace

// Has to run before the database is opened, since opening creates the file and would hide that it
// was missing.
Status database_file_expected(const std::filesystem::path& data_dir) {
  const auto file = data_dir / db::kDatabaseFileName;
  struct stat info{};
  if (::lstat(file.c_str(), &info) != 0) {
    // Only a file that does not exist counts as missing; another lstat failure, such as a lack of
    // rights, passes here and is left for the opening to report.
    if (errno == ENOENT && snapshots_exist(data_dir)) return Error(kMissing);
    return {};
  }
  if (S_ISREG(info.st_mode) && info.st_size == 0 && snapshots_exist(data_dir)) return Error(kEmpty);
  return {};
}

// The damaged file is left exactly as it is: starting on a new, empty database in its place would
// bury it.
std::optional<StartNotice> database_notice(const Error& error, const std::filesystem::path& data_dir) {
  const auto file = data_dir / db::kDatabaseFileName;
  if (chain_holds(error, kMissing)) {
    return StartNotice{"The database file is missing.",
                       "Quillmor keeps its data in:\n    " + file.string() +
                           "\nThat file is gone, so Quillmor has not started on a new, empty one.\n" +
                           way_back(data_dir)};
  }
  // The two literal texts are SQLite's own messages for SQLITE_NOTADB and SQLITE_CORRUPT, so
  // damage is recognised only while they stay in the error chain.
  const bool damaged = chain_holds(error, kEmpty) || chain_holds(error, "file is not a database") ||
                       chain_holds(error, "database disk image is malformed");
  if (damaged) {
    return StartNotice{"The database file is damaged.",
                       "It has been left as it is:\n    " + file.string() + "\n" + way_back(data_dir)};
  }
  // Reached when no known text matched: looks for a folder at the database's path, then at its
  // -wal and -shm. The empty suffix stands for the file itself; the other two make the notice say
  // "database's log".
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::filesystem::path path = file.string() + suffix;
    if (is_folder(path)) {
      return StartNotice{"The database file cannot be opened.",
                         "A folder is where Quillmor keeps its database" + std::string(*suffix ? "'s log" : "") +
                             ":\n    " + path.string() + "\nIt has been left as it is.\n" + way_back(data_dir)};
    }
  }
  return std::nullopt;
}

}  // namespace quillmor
