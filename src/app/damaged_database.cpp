// The notice of a damaged database file, shared by standard error and the window's dialog.
#include "app/damaged_database.hpp"

#include "db/database.hpp"

namespace quillmor {

bool database_damaged(const Error& error) {
  for (const auto& cause : error.chain()) {
    if (cause.find("file is not a database") != std::string::npos ||
        cause.find("database disk image is malformed") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The damaged file is left exactly as it is: starting on a new, empty database in its place would
// bury it.
DamagedDatabaseNotice damaged_database_notice(const std::filesystem::path& data_dir) {
  const auto file = data_dir / db::kDatabaseFileName;
  const auto backups = data_dir / "backups";
  const std::string name = db::kDatabaseFileName;
  return {"The database file is damaged.",
          "It has been left as it is:\n"
          "    " + file.string() + "\n"
          "Snapshots of the database are kept in:\n"
          "    " + backups.string() + "\n"
          "To restore one: move the damaged file, and any " + name + "-wal and " + name +
              "-shm beside it, out of that folder; copy the snapshot you want (the newest didadir-*.sqlite is "
              "usually the one) to " + file.string() + "; then start Quillmor again."};
}

}  // namespace quillmor
