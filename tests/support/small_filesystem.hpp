#pragma once

// A real, small filesystem mounted over a test's folder, so that writes into it fail with "No space
// left on device" once it is full. Needs the right to mount (root); tests skip without it.

#include <cstddef>
#include <filesystem>

namespace quillmor::testing {

class SmallFilesystem {
 public:
  // Creates `folder` when missing and mounts a tmpfs of `bytes` over it.
  SmallFilesystem(const std::filesystem::path& folder, std::size_t bytes);
  ~SmallFilesystem();
  SmallFilesystem(const SmallFilesystem&) = delete;
  SmallFilesystem& operator=(const SmallFilesystem&) = delete;

  bool mounted() const { return mounted_; }
  // Writes filler until the filesystem refuses more, leaving it full.
  void fill() const;
  // Fills it, then gives back about `bytes`, so that a write of more than that runs out of space.
  void fill_leaving(std::size_t bytes) const;
  // Removes what fill() wrote.
  void empty() const;

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
};

}  // namespace quillmor::testing
