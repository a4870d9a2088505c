// A file that disappears between SQLite's first and second open of it, for races that cannot be
// timed from outside.
#include "support/vanishing_file.hpp"

#include <sqlite3.h>
#include <unistd.h>

#include <string>
#include <type_traits>

namespace quillmor::testing {

struct VanishingFile::Target {
  sqlite3_vfs* real = nullptr;
  std::string path;
  int opens = 0;
  bool vanished = false;
};

// SQLite hands this record back to every call of the layer; the target rides behind it.
struct VanishingFile::Layer {
  sqlite3_vfs vfs{};  // first, so the record SQLite is given is the layer's address
  Target* target = nullptr;

  static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    Target& target = *reinterpret_cast<Layer*>(vfs)->target;
    if (name != nullptr && (flags & SQLITE_OPEN_MAIN_DB) != 0 && name == target.path && ++target.opens == 2) {
      target.vanished = ::unlink(target.path.c_str()) == 0;
    }
    // The real layer keeps its own settings in the record; the copy carries them unchanged.
    return target.real->xOpen(vfs, name, file, flags, out_flags);
  }
};

VanishingFile::VanishingFile(const std::filesystem::path& file)
    : target_(std::make_unique<Target>()), layer_(std::make_unique<Layer>()) {
  static_assert(std::is_standard_layout_v<Layer>);
  target_->real = sqlite3_vfs_find(nullptr);
  // SQLite opens a file under its full path with links resolved.
  target_->path = std::filesystem::weakly_canonical(file).string();
  layer_->target = target_.get();
  layer_->vfs = *target_->real;
  layer_->vfs.zName = "vanishing-file";
  layer_->vfs.pNext = nullptr;
  layer_->vfs.xOpen = &Layer::open;
  sqlite3_vfs_register(&layer_->vfs, 1);
}

VanishingFile::~VanishingFile() { sqlite3_vfs_unregister(&layer_->vfs); }

bool VanishingFile::vanished() const { return target_->vanished; }

}  // namespace quillmor::testing
