/*
 * Translates between the connector's settings and the Phidget22 library's numbers, and turns a
 * failed open into an error the user can act on. The functions keep no state; the error's kind
 * depends solely on the wording of the library's description.
 */
#include "hardware/connectors/phidget/phidget_codes.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace quillmor::hardware {
namespace {

constexpr int kUnexpected = 28;
constexpr int kLastKnownCode = 67;
// Numbers inside the documented range that the library never returns.
constexpr std::array<int, 15> kUnassignedCodes = {23, 24, 25, 29, 30, 32, 33, 34, 36, 38, 39, 42, 43, 47, 49};

// The unsigned char parameter matters: std::tolower is undefined for negative values, which bytes
// above 127 can be as plain char.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

// For example, 67 stays 67, while 68, -1 and the unassigned 23 all become 28.
int phidget_return_code(int code) {
  if (code == 0) return 0;
  if (code < 1 || code > kLastKnownCode) return kUnexpected;
  if (std::find(kUnassignedCodes.begin(), kUnassignedCodes.end(), code) != kUnassignedCodes.end()) return kUnexpected;
  return code;
}

int phidget_thermocouple_type(ProbeType probe) {
  switch (probe) {
    case ProbeType::j: return 1;
    case ProbeType::e: return 3;
    case ProbeType::t: return 4;
    default: return 2;
  }
}

// So 0 gives 50, and 250 stays 250.
unsigned phidget_data_interval_ms(std::uint32_t configured_ms) { return std::max<std::uint32_t>(configured_ms, 50); }

// The words match in any letter case, so "Device BUSY" counts.
bool phidget_description_says_busy(std::string_view description) {
  const auto lower = lower_ascii(description);
  return lower.find("busy") != std::string::npos || description.find("0x10") != std::string_view::npos ||
         lower.find("in use") != std::string::npos;
}

ConnectorError phidget_open_error(std::string_view channel_id, std::string_view description) {
  const std::string id(channel_id);
  const std::string why = " (" + std::string(description) + ")";
  if (phidget_description_says_busy(description)) {
    return {ConnectorErrorKind::busy_port,
            "Phidget channel " + id +
                " is already in use by another program. A Phidget can only be open in ONE app at a time. Fully quit "
                "any other roasting/Phidget software (e.g. Roaster Scope) and try again." +
                why};
  }
  // The 8s in this text is written out by hand and has to follow
  // PhidgetConnector::kConnectAttachMs when that changes.
  return {ConnectorErrorKind::disconnected,
          "Phidget channel " + id +
              " did not attach within 8s. Check the 1048 is plugged into USB and not held by another app." + why};
}

}  // namespace quillmor::hardware
