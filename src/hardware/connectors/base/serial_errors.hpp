#pragma once

#include <string_view>

#include "hardware/connectors/base/connector_error.hpp"
#include "platform/serial/serial_error.hpp"

namespace quillmor::hardware {

// The I/O category a serial error carries once it leaves the port as a stream error.
IoCategory serial_error_category(const SerialError& error);

// A read, write or drain failure: "<context>: <serial message>", coded by its category.
ConnectorError serial_io_error(std::string_view context, const SerialError& error);

// An open failure of the serial line connector: "<port>: <message>", coded by the serial kind;
// an `os` error shows its category's description instead of the system's text.
ConnectorError serial_open_error(std::string_view port, const SerialError& error);

}  // namespace quillmor::hardware
