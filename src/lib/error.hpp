#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace quillmor {

// An error is a value: a chain of phrases, the outermost first, over the cause at the end.
// `kind` lets callers branch without parsing texts; empty when nobody needs to.
class Error {
 public:
  Error() = default;
  explicit Error(std::string cause, std::string kind = {}) : chain_{std::move(cause)}, kind_(std::move(kind)) {}

  // Wraps this error in one more (outer) context phrase.
  Error context(std::string phrase) const& {
    Error copy = *this;
    copy.chain_.insert(copy.chain_.begin(), std::move(phrase));
    return copy;
  }
  Error context(std::string phrase) && {
    chain_.insert(chain_.begin(), std::move(phrase));
    return std::move(*this);
  }

  // The text a user sees: the outermost phrase only.
  const std::string& display() const { return chain_.front(); }
  // The whole chain on one line, outermost first, joined by ": " (empty phrases left out): event
  // messages and log fields carry the cause, not only the outermost phrase.
  std::string one_line() const;
  // The full report: the outermost phrase, then "Caused by:" and every underlying cause.
  std::string report() const;

  const std::vector<std::string>& chain() const { return chain_; }
  const std::string& kind() const { return kind_; }

 private:
  std::vector<std::string> chain_{std::string{}};
  std::string kind_;
};

// A value or an error. Layers with errors of their own (connectors, the serial port) name their
// error type; everything else uses Error, whose context phrases only it can take.
template <class T, class E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const E& error() const { return std::get<1>(state_); }

  // Adds a context phrase to a failure; a success passes through.
  Result context(std::string phrase) &&
    requires std::is_same_v<E, Error>
  {
    if (ok()) return std::move(*this);
    return Error(std::get<1>(std::move(state_)).context(std::move(phrase)));
  }

 private:
  std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)) {}

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const E& error() const { return *error_; }

  Result context(std::string phrase) &&
    requires std::is_same_v<E, Error>
  {
    if (ok()) return std::move(*this);
    return Error(std::move(*error_).context(std::move(phrase)));
  }

 private:
  std::optional<E> error_;
};

using Status = Result<void>;

// An error built from errno with the operating system's text: "<text> (os error <n>)".
Error os_error(int errnum);
Error os_error(std::string context, int errnum);

}  // namespace quillmor
