#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "lib/json.hpp"

namespace quillmor {

struct App;
namespace shell {
class HostWindow;
}

// Spaces that a long answer's text may open with: the host writes its envelope over them instead
// of copying the answer behind it, and JSON allows any spaces the envelope leaves over.
inline constexpr std::size_t kAnswerHeadroom = 64;

// The one-shot answer channel of a call: exactly one success value or one error text. Copies share
// the channel; only the first answer goes through.
class Responder {
 public:
  using Sink = std::function<void(bool ok, std::string json_text)>;

  Responder() = default;
  explicit Responder(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  // Out of line: the JSON writer is instantiated once, not in every file that sees a call.
  void ok(const Value& value) const;
  void ok(const Json& value) const;
  // Answers with JSON text the caller has already written (long listings write it directly, after
  // kAnswerHeadroom spaces).
  void ok_text(std::string json_text) const { send(true, std::move(json_text)); }
  void err(const std::string& text) const;
  bool answered() const { return state_ && state_->answered.load(); }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    Sink sink;
    std::atomic<bool> answered{false};
  };
  void send(bool ok, std::string json_text) const;
  std::shared_ptr<State> state_;
};

// One command call as the shell hands it over.
struct Call {
  std::string name;
  Json args = Json::object();
  std::string window_label = "main";
  Responder responder;
  std::shared_ptr<App> app;
  std::shared_ptr<shell::HostWindow> window;  // null when the host has no real window

  // Takes over answering: once the handler returns a value, the dispatcher leaves the call to the
  // responder returned here (a failure the handler returns is still answered at once). For
  // commands that hand their waiting to the blocking pool.
  Responder answer_later() {
    answering_later = true;
    return responder;
  }
  bool answering_later = false;
};

}  // namespace quillmor
