#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace quillmor::hardware {

// The longest line a device may send: a peer streaming without line feeds must not make us
// hold an endless line, whatever the transport.
inline constexpr std::size_t kMaxDeviceLine = 64 * 1024;

// Bytes received from a stream, cut into lines at each line feed. A line that a read time-out
// cut in two stays here and is completed by the next bytes: dropping its first part would turn
// the rest into a wrong reading. With a limit, a longer line is dropped up to its line feed, so
// a peer cannot make us hold an endless line.
class LineBuffer {
 public:
  static constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();
  // Size of one receive into the buffer.
  static constexpr std::size_t kChunk = 8192;

  explicit LineBuffer(std::size_t max_line = kUnlimited) : max_line_(max_line) {}

  enum class Take {
    line,        // `line` holds the next line, its line feed included
    incomplete,  // no whole line yet: receive more
    too_long,    // the line passed the limit; what came of it is dropped, and so will be the rest
  };
  Take take_line(std::string& line);

  // A whole line within the limit is next: take_line would answer `line` without receiving.
  bool next_line_ready() const;

  // At the end of the stream: whatever is left of an unfinished line, when there is some.
  bool take_rest(std::string& line);

  void append(std::string_view bytes);
  void clear();
  std::size_t pending() const { return data_.size() - start_; }

 private:
  void compact();

  std::size_t max_line_;
  std::string data_;
  std::size_t start_ = 0;
  // Dropping the rest of an overlong line until its line feed.
  bool skipping_ = false;
  // Bytes dropped so far while skipping, since the last `too_long`.
  std::size_t skipped_ = 0;
};

}  // namespace quillmor::hardware
