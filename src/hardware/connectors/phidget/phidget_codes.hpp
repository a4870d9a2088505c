#pragma once

#include <string>
#include <string_view>

#include "hardware/connectors/base/connector_error.hpp"
#include "hardware/profile/profile.hpp"

namespace quillmor::hardware {

// A library return code folded into the set of codes it documents: codes the library does not
// describe (and everything above 67) become 28, the library's "unexpected" code. 0 stays 0.
int phidget_return_code(int code);

// The library's thermocouple type number for a probe: J 1, K 2, E 3, T 4; every other probe is
// read as type K.
int phidget_thermocouple_type(ProbeType probe);

// The data interval given to the library: at least 50 ms.
unsigned phidget_data_interval_ms(std::uint32_t configured_ms);

// Whether an open failure's description says that another program holds the channel.
bool phidget_description_says_busy(std::string_view description);

// The error of a channel that failed to open: busy_port when another program holds it, else
// disconnected (it did not attach in time).
ConnectorError phidget_open_error(std::string_view channel_id, std::string_view description);

}  // namespace quillmor::hardware
