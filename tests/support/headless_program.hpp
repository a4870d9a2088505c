#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace quillmor::testing {

// The real program started as `quillmor --headless --port 0` with a fresh HOME and data folder in
// a temporary directory; stopped (SIGTERM, then SIGKILL) when this goes away.
class HeadlessProgram {
 public:
  HeadlessProgram();
  ~HeadlessProgram();
  HeadlessProgram(const HeadlessProgram&) = delete;
  HeadlessProgram& operator=(const HeadlessProgram&) = delete;

  // Whether it printed its address in time.
  bool started() const { return port_ != 0; }
  unsigned short port() const { return port_; }
  const std::string& token() const { return token_; }
  const std::string& page_url() const { return url_; }
  const std::filesystem::path& home() const { return home_; }
  pid_t pid() const { return pid_; }

 private:
  std::filesystem::path home_;
  pid_t pid_ = -1;
  int output_ = -1;
  unsigned short port_ = 0;
  std::string token_;
  std::string url_;
};

}  // namespace quillmor::testing
