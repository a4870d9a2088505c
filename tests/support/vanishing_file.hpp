#pragma once

// A file that disappears at the moment SQLite opens it for the second time in this process, as if
// someone removed it between a check that read it and the work that relies on it. While the object
// lives, every connection opened in the process goes through a file layer that removes the file
// just before that second open; connections opened before it are untouched.

#include <filesystem>
#include <memory>

namespace quillmor::testing {

class VanishingFile {
 public:
  explicit VanishingFile(const std::filesystem::path& file);
  ~VanishingFile();
  VanishingFile(const VanishingFile&) = delete;
  VanishingFile& operator=(const VanishingFile&) = delete;

  // Whether the file was removed (a second open came).
  bool vanished() const;

 private:
  struct Target;
  struct Layer;  // SQLite's record of the file layer
  std::unique_ptr<Target> target_;
  std::unique_ptr<Layer> layer_;
};

}  // namespace quillmor::testing
