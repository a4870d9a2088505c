/*
 * Turns serial port errors into connector errors on two paths. Stream failures are reduced to an
 * I/O category and keep the serial message; open failures take their connector error kind straight
 * from the serial kind and go through the category only for `os`.
 */
#include "hardware/connectors/base/serial_errors.hpp"

#include <string>

namespace quillmor::hardware {

IoCategory serial_error_category(const SerialError& error) {
  switch (error.kind) {
    case SerialErrorKind::no_device: return IoCategory::not_found;
    case SerialErrorKind::invalid_input: return IoCategory::invalid_input;
    case SerialErrorKind::unknown: return IoCategory::other;
    // An errnum of 0 names no system error, so there is nothing to map and the category is
    // `other`.
    case SerialErrorKind::os: return error.errnum != 0 ? io_category_of_errno(error.errnum) : IoCategory::other;
  }
  return IoCategory::other;
}

ConnectorError serial_io_error(std::string_view context, const SerialError& error) {
  return connector_error_from_io(context, serial_error_category(error), error.message);
}

ConnectorError serial_open_error(std::string_view port, const SerialError& error) {
  std::string prefix(port);
  prefix += ": ";
  switch (error.kind) {
    case SerialErrorKind::no_device:
      return ConnectorError{ConnectorErrorKind::port_not_found, prefix + error.message};
    case SerialErrorKind::invalid_input:
      return ConnectorError{ConnectorErrorKind::bad_serial_config, prefix + error.message};
    case SerialErrorKind::unknown:
      // An unknown failure while opening is reported as a busy port, whereas serial_error_category
      // gives the same kind `other`.
      return ConnectorError{ConnectorErrorKind::busy_port, prefix + error.message};
    case SerialErrorKind::os: {
      IoCategory category = serial_error_category(error);
      return ConnectorError{connector_error_kind_of(category), prefix + std::string(io_category_description(category))};
    }
  }
  return ConnectorError{ConnectorErrorKind::io, prefix + error.message};
}

}  // namespace quillmor::hardware
