#pragma once

#include <filesystem>
#include <string>

namespace quillmor::testing {

// A fresh folder under the system temp folder, removed with everything in it when it goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace quillmor::testing
