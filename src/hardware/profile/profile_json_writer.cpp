/*
 * Turns a profile into JSON text by overload resolution: the entry functions hand the whole
 * profile to one writer, the record overload walks the schema's field list, and each member goes
 * to the overload for its type, which recurses for nested records and lists. The overloads append
 * to one shared string and keep one nesting depth, so the text comes out in a single pass. Both
 * layouts take the same path and differ only in the line breaks and the blank after a colon.
 */
#include "hardware/profile/profile_json_writer.hpp"

#include <charconv>
#include <cmath>

#include "hardware/profile/json_number_text.hpp"
#include "hardware/profile/profile_schema.hpp"

namespace quillmor::hardware {
namespace {

// One writer for both layouts: the compact text is the pretty one without line breaks and blanks.
class ProfileWriter {
 public:
  // The reserved sizes only save early reallocations; longer text still grows the string.
  explicit ProfileWriter(bool pretty) : pretty_(pretty) { out_.reserve(pretty ? 2048 : 1536); }

  std::string take() { return std::move(out_); }

  // Copies unescaped runs in one piece: for a"b the quote at index 1 flushes a, the escape
  // follows, and the final append adds b from index 2. The unsigned cast keeps bytes from 0x80 up
  // out of the control range, so UTF-8 passes through unchanged.
  void write(const std::string& text) {
    out_.push_back('"');
    std::size_t plain_from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      out_.append(text, plain_from, i - plain_from);
      plain_from = i + 1;
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\t': out_ += "\\t"; break;
        case '\n': out_ += "\\n"; break;
        case '\f': out_ += "\\f"; break;
        case '\r': out_ += "\\r"; break;
        default: {
          static constexpr char hex[] = "0123456789abcdef";
          out_ += "\\u00";
          out_.push_back(hex[c >> 4]);
          out_.push_back(hex[c & 15]);
        }
      }
    }
    // When the last character was escaped, the start equals the size, which append accepts and
    // adds nothing.
    out_.append(text, plain_from, std::string::npos);
    out_.push_back('"');
  }

  // A string literal passed to write would land here, because pointer to bool beats the conversion
  // to std::string.
  void write(bool b) { out_ += b ? "true" : "false"; }

  template <schema::IsInteger T>
  void write(T n) {
    // The longest 64-bit integer takes 20 characters, so the conversion can't run out of room.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
    (void)ec;
    out_.append(buffer, end);
  }

  // JSON has no spelling for infinity or NaN, so both become null.
  void write(double d) {
    if (!std::isfinite(d)) {
      out_ += "null";
      return;
    }
    append_json_double(out_, d);
  }

  template <ProfileEnum E>
  void write(E value) {
    out_.push_back('"');
    out_ += enum_name(value);
    out_.push_back('"');
  }

  void write(const std::optional<ChannelMetric>& metric) {
    if (metric) {
      write(*metric);
    } else {
      out_ += "null";
    }
  }

  template <class T>
  void write(const std::vector<T>& list) {
    if (list.empty()) {
      out_ += "[]";
      return;
    }
    out_.push_back('[');
    ++depth_;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) out_.push_back(',');
      new_line();
      write(list[i]);
    }
    // Lowered before the line break so that the closing bracket lines up with the line that opened
    // the list.
    --depth_;
    new_line();
    out_.push_back(']');
  }

  template <schema::IsRecord R>
  void write(const R& record) {
    out_.push_back('{');
    ++depth_;
    schema::for_each_field<R>([&](const auto& f, std::size_t i) {
      if (i > 0) out_.push_back(',');
      new_line();
      out_.push_back('"');
      out_ += f.key;  // keys are plain identifiers: nothing to escape
      out_ += pretty_ ? "\": " : "\":";
      write(record.*f.member);
    });
    --depth_;
    new_line();
    out_.push_back('}');
  }

 private:
  void new_line() {
    if (!pretty_) return;
    out_.push_back('\n');
    out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
  }

  bool pretty_;
  int depth_ = 0;
  std::string out_;
};

}  // namespace

std::string write_hardware_profile_json(const HardwareProfile& profile) {
  ProfileWriter writer(false);
  writer.write(profile);
  return writer.take();
}

std::string write_hardware_profile_pretty_json(const HardwareProfile& profile) {
  ProfileWriter writer(true);
  writer.write(profile);
  return writer.take();
}

}  // namespace quillmor::hardware
