/*
 * Runs the built binary as a child process with its stdout on a pipe, and reads that pipe until
 * the address line yields the URL, port and token. The constructor also returns when that line
 * does not come; port_ then stays 0, which is what started() tests. The destructor ends the child
 * before it deletes the home folder the child was using.
 */
#include "support/headless_program.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

namespace quillmor::testing {
namespace {

std::filesystem::path make_temp_home() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quillmor-home-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace

HeadlessProgram::HeadlessProgram() : home_(make_temp_home()) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    setenv("NO_COLOR", "1", 1);
    execl(QUILLMOR_BINARY, QUILLMOR_BINARY, "--headless", "--port", "0", static_cast<char*>(nullptr));
    // Reached only if execl failed. _exit skips the exit handlers copied from the parent.
    _exit(127);
  }
  // With a write end still open here, read() would not report end of file when the child dies
  // early.
  close(pipe_fds[1]);
  output_ = pipe_fds[0];

  // Read until the address line. Generous: a loaded CI machine starts the program slowly.
  static const std::regex line(R"(listening on (http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+)))");
  std::string seen;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(45);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd fd{output_, POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(output_, buf, sizeof buf);
    if (n <= 0) break;
    // The address line may arrive split over several reads, so the search runs over everything
    // seen so far.
    seen.append(buf, static_cast<std::size_t>(n));
    std::smatch match;
    if (std::regex_search(seen, match, line)) {
      url_ = match[1];
      port_ = static_cast<unsigned short>(std::stoi(match[2]));
      token_ = match[3];
      break;
    }
  }
}

HeadlessProgram::~HeadlessProgram() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      usleep(20000);
    }
    // Still positive only if 50 checks 20 ms apart, about one second, did not reap the child.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (output_ >= 0) close(output_);
  std::error_code ec;
  std::filesystem::remove_all(home_, ec);
}

}  // namespace quillmor::testing
