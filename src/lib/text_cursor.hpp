#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace quillmor {

// Writes at the end of a string through a plain pointer. The string is grown ahead of the writing
// and cut back to what was written when the cursor closes, so a writer asks for room once per
// value and then stores bytes, instead of every append checking the capacity and calling a copy.
// While the cursor is open the string may hold unwritten bytes past the cursor: read it only
// after close().
class TextCursor {
 public:
  explicit TextCursor(std::string& text)
      : text_(&text), at_(text.data() + text.size()), end_(text.data() + text.size()) {}
  TextCursor(const TextCursor&) = delete;
  TextCursor& operator=(const TextCursor&) = delete;
  ~TextCursor() { close(); }

  // At least `bytes` of room at the cursor; write there, then advance_to() past what was written.
  char* room(std::size_t bytes) {
    if (static_cast<std::size_t>(end_ - at_) < bytes) grow(bytes);
    return at_;
  }
  void advance_to(char* written_end) { at_ = written_end; }

  void put(char byte) {
    *room(1) = byte;
    ++at_;
  }
  void put(std::string_view bytes) {
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    at_ += bytes.size();
  }

  // Bytes in the string up to the cursor, what it held before included.
  std::size_t size() const { return static_cast<std::size_t>(at_ - text_->data()); }
  // Forgets everything written after the first `size` bytes.
  void cut_to(std::size_t size) { at_ = text_->data() + size; }
  // Capacity for `total` bytes in all, so that writing up to there never moves the text.
  void reserve_total(std::size_t total) {
    const std::size_t used = size();
    text_->reserve(total);
    at_ = text_->data() + used;
    end_ = text_->data() + text_->size();
  }

  // Cuts the string to what was written. The cursor is done with it afterwards.
  void close() {
    if (!text_) return;
    text_->resize(size());
    text_ = nullptr;
  }

 private:
  // The string's bytes up to its new size are cleared when it grows: growing a step at a time
  // clears what is about to be written while it is still in the processor's cache, where one
  // large step would clear it all in memory first. Steps grow with the text up to kLargestStep,
  // and the string's own capacity doubles as usual, so a long text is moved a few times at most.
  void grow(std::size_t bytes) {
    static constexpr std::size_t kSmallestStep = 64;
    static constexpr std::size_t kLargestStep = std::size_t{64} << 10;
    const std::size_t used = size();
    std::size_t step = text_->size();
    step = step < kSmallestStep ? kSmallestStep : step > kLargestStep ? kLargestStep : step;
    text_->resize(used + (bytes > step ? bytes : step));
    at_ = text_->data() + used;
    end_ = text_->data() + text_->size();
  }

  std::string* text_;
  char* at_;
  char* end_;
};

}  // namespace quillmor
