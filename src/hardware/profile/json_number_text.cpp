/*
 * Writes doubles as text in two styles from the same digits. shortest_digits splits a value into
 * sign, digits and point position, and each writer then places the point and fills in zeros. They
 * part on extreme magnitudes, where append_json_double turns to an exponent and plain_double_text
 * keeps writing zeros.
 */
#include "hardware/profile/json_number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace quillmor::hardware {
namespace {

// The shortest round-trip digits of a finite double: value = (sign) 0.digits x 10^point, i.e.
// `point` digits stand before the decimal point.
struct ShortestDigits {
  bool negative = false;
  std::string digits;
  int point = 0;
};

ShortestDigits shortest_digits(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  (void)ec;  // 64 bytes always hold a double in scientific form
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  ShortestDigits result;
  std::size_t i = 0;
  if (text[i] == '-') {
    result.negative = true;
    ++i;
  }
  // Holds for finite values only: infinity and NaN are written without an exponent, so callers
  // must keep them out.
  const std::size_t e_pos = text.find('e');
  for (; i < e_pos; ++i) {
    if (text[i] != '.') result.digits.push_back(text[i]);
  }
  int exponent = 0;
  // from_chars accepts a minus but no plus, so a plus is stepped over.
  std::from_chars(text.data() + e_pos + (text[e_pos + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  // Scientific form has one digit before the point, hence the 1: 185.5 comes as 1.855e+02, giving
  // digits 1855 and point 3.
  result.point = exponent + 1;
  return result;
}

}  // namespace

void append_json_double(std::string& out, double value) {
  const ShortestDigits d = shortest_digits(value);
  if (d.negative) out.push_back('-');
  const int length = static_cast<int>(d.digits.size());
  const int k = d.point - length;  // value = digits x 10^k
  const int kk = d.point;
  // 1e15 has point 16 and is still written out; 1e16 has 17 and takes the exponent form. Zero has
  // digits "0" and point 1, so it gives "0.0".
  if (k >= 0 && kk <= 16) {
    out += d.digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out.append(d.digits, 0, static_cast<std::size_t>(kk));
    out.push_back('.');
    out.append(d.digits, static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    // 0.00001 has point -4 and gets four zeros here; 0.000001 has point -5 and takes the exponent
    // branch.
    out.append(static_cast<std::size_t>(-kk), '0');
    out += d.digits;
  } else {
    out.push_back(d.digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(d.digits, 1);
    }
    out.push_back('e');
    out += std::to_string(kk - 1);
  }
}

std::string plain_double_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const ShortestDigits d = shortest_digits(value);
  std::string out;
  if (d.negative) out.push_back('-');
  const int length = static_cast<int>(d.digits.size());
  if (d.point >= length) {
    out += d.digits;
    out.append(static_cast<std::size_t>(d.point - length), '0');
    out += ".0";
  } else if (d.point > 0) {
    out.append(d.digits, 0, static_cast<std::size_t>(d.point));
    out.push_back('.');
    out.append(d.digits, static_cast<std::size_t>(d.point));
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.point), '0');
    out += d.digits;
  }
  return out;
}

}  // namespace quillmor::hardware
