/*
 * Cuts a byte stream into lines held in one string with a read offset. Taking a line only moves
 * the offset; the consumed prefix is erased at the next append, so many short lines cost one
 * erase. A line that passes the limit before its line feed arrives starts a skipping state that
 * lasts across calls until that line feed comes.
 */
#include "hardware/connectors/base/line_buffer.hpp"

namespace quillmor::hardware {

void LineBuffer::append(std::string_view bytes) {
  compact();
  data_.append(bytes);
}

void LineBuffer::clear() {
  data_.clear();
  start_ = 0;
  skipping_ = false;
  skipped_ = 0;
}

void LineBuffer::compact() {
  if (start_ == 0) return;
  if (start_ >= data_.size()) {
    data_.clear();
  } else {
    data_.erase(0, start_);
  }
  start_ = 0;
}

bool LineBuffer::next_line_ready() const {
  // While skipping, the next line feed ends the dropped line, so finding one would not show that a
  // usable line follows.
  if (skipping_) return false;
  const std::size_t end = data_.find('\n', start_);
  return end != std::string::npos && end - start_ <= max_line_;
}

bool LineBuffer::take_rest(std::string& line) {
  if (skipping_ || start_ >= data_.size()) return false;
  line.assign(data_, start_, std::string::npos);
  start_ = data_.size();
  return true;
}

LineBuffer::Take LineBuffer::take_line(std::string& line) {
  if (skipping_) {
    std::size_t end = data_.find('\n', start_);
    if (end == std::string::npos) {
      skipped_ += data_.size() - start_;
      start_ = data_.size();
      // A stream that never ends its line is reported again for every further line's worth.
      if (skipped_ > max_line_) {
        skipped_ = 0;
        return Take::too_long;
      }
      return Take::incomplete;
    }
    start_ = end + 1;
    skipping_ = false;
    skipped_ = 0;
  }
  std::size_t end = data_.find('\n', start_);
  if (end == std::string::npos) {
    // The line feed is not counted: with a limit of 4, "abcd" still waits for its end, while
    // "abcde" is dropped.
    if (data_.size() - start_ > max_line_) {
      start_ = data_.size();
      skipping_ = true;
      skipped_ = 0;
      return Take::too_long;
    }
    return Take::incomplete;
  }
  if (end - start_ > max_line_) {
    start_ = end + 1;
    return Take::too_long;
  }
  line.assign(data_, start_, end + 1 - start_);
  start_ = end + 1;
  return Take::line;
}

}  // namespace quillmor::hardware
