#pragma once

#include <cmath>

namespace quillmor::hardware {

// Readings outside what a roaster's probes can show are noise or an open thermocouple.
inline bool plausible_temperature(double value) { return std::isfinite(value) && value >= -50.0 && value <= 1200.0; }

}  // namespace quillmor::hardware
