#pragma once

// One program per data folder. Two programs on the same database each take the other's changes
// away: a reset or a restore in one erases what the other had stored since, and both believe
// they hold the outbox. The first program to start holds an advisory lock on a file in the
// folder for as long as it runs; a second start finds it held and stops before it opens anything.

#include <filesystem>

#include "lib/error.hpp"

namespace quillmor::platform {

// The error kind when another program holds the folder.
inline constexpr const char* kDataFolderInUse = "data_folder_in_use";
inline constexpr const char* kDataFolderLockFileName = "didadir.lock";

class DataFolderLock {
 public:
  // Creates the folder when missing and takes the lock without waiting. A lock held by another
  // program is an error of the kind kDataFolderInUse. The lock goes with the process: a killed
  // program never leaves it held.
  static Result<DataFolderLock> take(const std::filesystem::path& data_dir);

  DataFolderLock(DataFolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;
  DataFolderLock& operator=(DataFolderLock&&) = delete;
  ~DataFolderLock();

 private:
  explicit DataFolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace quillmor::platform
