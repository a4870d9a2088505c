#pragma once

#include <string>

namespace quillmor::hardware {

// A finite double in the shortest digits that read back to the same value, as our profile texts
// write it: plain decimal with ".0" on integral values (0.0, 15.0), exponent form only for very
// large or very small magnitudes ("1e16", "1.5e-7").
void append_json_double(std::string& out, double value);

// A double as reader messages quote it: shortest digits, always plain decimal, ".0" when the
// digits have no point ("1000.0", "0.0000001"); "inf", "-inf" and "NaN" for the others.
std::string plain_double_text(double value);

}  // namespace quillmor::hardware
