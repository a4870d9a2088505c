/*
 * Starts the program as a child process and talks to it over a WebSocket. HeadlessApp sends its
 * output to files, polls them for the line with port and token, and reaps the child at the end; an
 * IpcClient then connects with those two values. The client reads on the calling thread, only
 * while one of its methods waits, and sorts messages into answers by id and events in order, so
 * they can be awaited in any order. run_program shares the same spawning code for runs that end by
 * themselves.
 */
#include "support/headless_app.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace quillmor::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Later sources win: the inherited environment, then the fixed settings, then extra.
std::vector<std::string> make_env(const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq != std::string::npos) merged[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  // Tests read plain lines.
  merged["NO_COLOR"] = "1";
  // An inherited value would move the data away from the folder below HOME that data_dir() names.
  // A test can still set it through extra.
  merged.erase("XDG_DATA_HOME");
  for (const auto& [k, v] : extra) merged[k] = v;
  std::vector<std::string> out;
  for (const auto& [k, v] : merged) {
    // An extra entry of LANG with this marker leaves LANG out altogether, while an empty value
    // would be passed on as "LANG=".
    if (v == "\x01unset") continue;  // marker: remove the variable
    out.push_back(k + "=" + v);
  }
  return out;
}

// The program under test: this build's, unless QUILLMOR_TEST_PROGRAM names another build of it
// (the same program built with a sanitizer, say).
std::string program_under_test() {
  const char* other = std::getenv("QUILLMOR_TEST_PROGRAM");
  return other && *other ? other : QUILLMOR_BINARY;
}

// The first word of the command must be a path, as posix_spawn does not search PATH. The caller
// has to reap the returned process with waitpid.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& out_file,
            const std::string& err_file, const std::vector<std::string>& prefix = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Truncating matters when a home is used again: the earlier run's listening line must not be
  // taken for the new one.
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The full command line: the optional prefix program, then the program and its arguments.
  std::vector<std::string> command = prefix;
  command.push_back(program_under_test());
  command.insert(command.end(), args.begin(), args.end());
  // These pointers lead into the strings of command, so command must not change until the spawn is
  // done. The list ends with a null pointer, as exec requires.
  std::vector<char*> argv;
  for (auto& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_copy = env;
  std::vector<char*> envp;
  for (auto& e : env_copy) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  // The error number is the return value itself; errno is not used.
  int rc = posix_spawn(&pid, command.front().c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error(std::string("cannot start the program: ") + std::strerror(rc));
  return pid;
}

// A file that cannot be opened reads as an empty string, so polling can go on.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

HeadlessApp::HeadlessApp() : HeadlessApp(Options{}) {}

HeadlessApp::HeadlessApp(Options options) {
  if (options.home) {
    home_ = *options.home;
  } else {
    own_home_ = std::make_unique<TempDir>();
    home_ = own_home_->path();
  }
  auto env = options.env;
  // A HOME given in options.env is kept.
  env.try_emplace("HOME", home_.string());
  std::vector<std::string> args = {"--headless"};
  args.insert(args.end(), options.extra_args.begin(), options.extra_args.end());
  const std::string out_file = (home_ / "quillmor.stdout").string();
  const std::string err_file = (home_ / "quillmor.stderr").string();
  pid_ = spawn(args, make_env(env), out_file, err_file);

  // A line ending in ":40123/?token=ab12" gives port_ 40123 and token_ "ab12".
  static const std::regex line(R"(listening on http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+))");
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    std::smatch m;
    std::string out = read_file(out_file);
    if (std::regex_search(out, m, line)) {
      port_ = static_cast<unsigned short>(std::stoi(m[1]));
      token_ = m[2];
      return;
    }
    int status = 0;
    // WNOHANG gives 0 while the child runs. Once it has ended, this call also reaps it, so pid_ is
    // cleared: the number may be reused by another process.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("the program ended before listening: " + read_file(err_file));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The destructor does not run when the constructor throws, so the child has to be ended here.
  kill_hard();
  throw std::runtime_error("the program did not print its listening line");
}

// Asks with SIGTERM first and allows five seconds for an orderly end before SIGKILL. After
// kill_hard there is nothing left to do.
HeadlessApp::~HeadlessApp() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

std::filesystem::path HeadlessApp::data_dir() const { return home_ / ".local" / "share" / "io.Quillmor.Ruzazoz"; }

// Clearing pid_ makes a second call, and the destructor later, do nothing.
void HeadlessApp::kill_hard() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

// State of the one read that may be pending: reading stays true from its start until its result is
// taken, and its handler sets done and error. The stream is declared after io so that it is
// destroyed first.
struct IpcClient::Impl {
  asio::io_context io;
  websocket::stream<tcp::socket> ws{io};
  beast::flat_buffer buffer;
  bool reading = false;
  bool done = false;
  beast::error_code error;
};

IpcClient::IpcClient(unsigned short port, const std::string& token) : impl_(std::make_unique<Impl>()) {
  tcp::resolver resolver(impl_->io);
  asio::connect(impl_->ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
  impl_->ws.handshake("127.0.0.1:" + std::to_string(port), "/ipc?token=" + token);
  // Long listings come as one message; the default bound (16 MiB) would refuse them.
  impl_->ws.read_message_max(256 * 1024 * 1024);
}

// Drops the TCP connection without a WebSocket closing handshake; an error is ignored because a
// destructor must not throw.
IpcClient::~IpcClient() {
  beast::error_code ignored;
  impl_->ws.next_layer().close(ignored);
}

std::optional<nlohmann::json> IpcClient::read_one(std::chrono::milliseconds timeout) {
  auto text = next_text(timeout);
  if (!text) return std::nullopt;
  return nlohmann::json::parse(*text);
}

// A time-out leaves the read pending, and the next call takes it up, since a stream allows one
// read at a time. If 100 ms pass with no message and one arrives later, the next call returns it.
std::optional<std::string> IpcClient::next_text(std::chrono::milliseconds timeout) {
  if (!impl_->reading) {
    impl_->reading = true;
    impl_->done = false;
    impl_->ws.async_read(impl_->buffer, [this](beast::error_code ec, std::size_t) {
      impl_->done = true;
      impl_->error = ec;
    });
  }
  // An io_context that ran out of work stays stopped, and without the restart run_one_for would
  // return at once.
  impl_->io.restart();
  auto deadline = Clock::now() + timeout;
  while (!impl_->done && Clock::now() < deadline) impl_->io.run_one_for(deadline - Clock::now());
  if (!impl_->done) return std::nullopt;
  impl_->reading = false;
  if (impl_->error) throw std::runtime_error("command socket closed: " + impl_->error.message());
  std::string text = beast::buffers_to_string(impl_->buffer.data());
  // The next read appends to the buffer, so this message must be removed first.
  impl_->buffer.consume(impl_->buffer.size());
  return text;
}

// Throws only when no answer came or the socket failed; an error reported by the program is
// returned with ok false.
IpcClient::Answer IpcClient::call(const std::string& cmd, const nlohmann::json& args,
                                  std::chrono::milliseconds timeout) {
  long id = next_id_++;
  nlohmann::json message = {{"id", id}, {"cmd", cmd}, {"args", args}};
  auto answer = send_text(message.dump(), id, timeout);
  if (!answer) throw std::runtime_error("no answer to " + cmd);
  return *answer;
}

long IpcClient::send(const std::string& cmd, const nlohmann::json& args) {
  long id = next_id_++;
  nlohmann::json message = {{"id", id}, {"cmd", cmd}, {"args", args}};
  impl_->ws.text(true);
  impl_->ws.write(asio::buffer(message.dump()));
  return id;
}

// The id must match the one inside the text; it is not taken from next_id_.
std::optional<IpcClient::Answer> IpcClient::send_text(const std::string& text, long id,
                                                      std::chrono::milliseconds timeout) {
  impl_->ws.text(true);
  impl_->ws.write(asio::buffer(text));
  return wait_answer(id, timeout);
}

// Answers to other ids are kept: if 2 arrives while waiting for 1, a later wait for 2 finds it at
// once.
std::optional<IpcClient::Answer> IpcClient::wait_answer(long id, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    if (auto it = answers_.find(id); it != answers_.end()) break;
    auto msg = read_one(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    if (!msg) break;
    keep(*msg);
  }
  auto it = answers_.find(id);
  if (it == answers_.end()) return std::nullopt;
  Answer a = it->second;
  // Each answer is handed out once; a second wait for the same id would run to its time-out.
  answers_.erase(it);
  return a;
}

std::optional<IpcClient::Event> IpcClient::wait_event(const std::string& name, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (true) {
    // Searched before the deadline is checked, so a zero timeout still takes a kept event. The
    // search is repeated after each message, since one array can add several events.
    for (auto it = events_.begin(); it != events_.end(); ++it) {
      if (it->name == name) {
        Event e = *it;
        events_.erase(it);
        return e;
      }
    }
    if (Clock::now() >= deadline) return std::nullopt;
    auto msg = read_one(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    if (!msg) return std::nullopt;
    keep(*msg);
  }
}

void IpcClient::keep(const nlohmann::json& msg) {
  // Events the core sent together arrive as one array of them.
  if (msg.is_array()) {
    for (const auto& part : msg) keep(part);
  } else if (msg.contains("event")) {
    events_.push_back({msg["event"].get<std::string>(), msg["payload"]});
  } else if (msg.contains("id")) {
    long got = msg["id"].get<long>();
    // {"id":7,"ok":3} is kept under 7 as a success with value 3; without "ok" the value of "err"
    // is kept as a failure.
    answers_[got] = msg.contains("ok") ? Answer{true, msg["ok"]} : Answer{false, msg["err"]};
  }
}

void IpcClient::pump(std::chrono::milliseconds duration) {
  auto deadline = Clock::now() + duration;
  while (Clock::now() < deadline) {
    auto msg = read_one(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    // No message means the remaining time has passed.
    if (!msg) return;
    keep(*msg);
  }
}

// HOME is inherited here unless env names another, unlike in HeadlessApp. A run that exceeds the
// timeout is killed and reaped before the throw.
RunResult run_program(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                      std::chrono::milliseconds timeout, const std::vector<std::string>& prefix) {
  TempDir scratch;
  const std::string out_file = (scratch.path() / "stdout").string();
  const std::string err_file = (scratch.path() / "stderr").string();
  pid_t pid = spawn(args, make_env(env), out_file, err_file, prefix);
  int status = 0;
  auto deadline = Clock::now() + timeout;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      throw std::runtime_error("the program did not end in time");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Follows the shell's convention: exit status 2 gives 2, and an end by signal 11 gives 139.
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return {code, read_file(out_file), read_file(err_file)};
}

}  // namespace quillmor::testing
