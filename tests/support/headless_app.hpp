#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temp_dir.hpp"

namespace quillmor::testing {

// The real program started with `--headless` in a temporary HOME, driven over its WebSocket.
class HeadlessApp {
 public:
  struct Options {
    std::vector<std::string> extra_args;
    std::map<std::string, std::string> env;  // added to (or replacing) the inherited environment
    std::optional<std::filesystem::path> home;  // default: a fresh temp folder
  };

  HeadlessApp();
  explicit HeadlessApp(Options options);
  ~HeadlessApp();
  HeadlessApp(const HeadlessApp&) = delete;
  HeadlessApp& operator=(const HeadlessApp&) = delete;

  const std::filesystem::path& home() const { return home_; }
  std::filesystem::path data_dir() const;  // $HOME/.local/share/io.Quillmor.Ruzazoz
  unsigned short port() const { return port_; }
  const std::string& token() const { return token_; }
  pid_t pid() const { return pid_; }

  // Sends SIGKILL and reaps the process.
  void kill_hard();

 private:
  std::unique_ptr<TempDir> own_home_;
  std::filesystem::path home_;
  pid_t pid_ = -1;
  unsigned short port_ = 0;
  std::string token_;
};

// One WebSocket to the program's command socket.
class IpcClient {
 public:
  struct Answer {
    bool ok;
    nlohmann::json value;  // the result, or the error text as a JSON string
  };
  struct Event {
    std::string name;
    nlohmann::json payload;
  };

  IpcClient(unsigned short port, const std::string& token);
  ~IpcClient();

  // Sends one command and waits for its answer; events that arrive meanwhile are kept.
  Answer call(const std::string& cmd, const nlohmann::json& args = nlohmann::json::object(),
              std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Sends one command and answers its id at once, without waiting (for wait_answer, or for a
  // program killed while it works on it).
  long send(const std::string& cmd, const nlohmann::json& args = nlohmann::json::object());
  // Sends a message text as it stands and waits for the answer with that id; none when no answer
  // came in time.
  std::optional<Answer> send_text(const std::string& text, long id,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits for the answer with that id (kept answers first); none when it did not come in time.
  std::optional<Answer> wait_answer(long id, std::chrono::milliseconds timeout);
  // Waits for the next event with that name (earlier kept events are searched first).
  std::optional<Event> wait_event(const std::string& name, std::chrono::milliseconds timeout);
  // The text of the next message that arrives, answer or event, unread (kept ones are not looked
  // at); none when nothing came in time.
  std::optional<std::string> next_text(std::chrono::milliseconds timeout);
  // Every event received so far (and not yet taken by wait_event).
  std::deque<Event>& events() { return events_; }
  // Reads for the given time, keeping events.
  void pump(std::chrono::milliseconds duration);

 private:
  std::optional<nlohmann::json> read_one(std::chrono::milliseconds timeout);
  // Keeps an answer or event (each event of an array) for the waits above.
  void keep(const nlohmann::json& msg);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  long next_id_ = 1;
  std::deque<Event> events_;
  std::map<long, Answer> answers_;
};

// Runs the program to its end (for start-up failures); returns exit status, stdout and stderr.
// `prefix` runs it through another program (for example to change the user).
struct RunResult {
  int status;
  std::string out;
  std::string err;
};
RunResult run_program(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20),
                      const std::vector<std::string>& prefix = {});

}  // namespace quillmor::testing
