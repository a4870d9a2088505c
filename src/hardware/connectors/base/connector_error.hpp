#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmor::hardware {

// The eleven codes a connector failure can carry; the session decides from the code alone whether
// to reconnect or give up, and the code text travels to the page in "hardware:error".
enum class ConnectorErrorKind : std::uint8_t {
  missing_driver = 0,
  busy_port = 1,
  port_not_found = 2,
  permission_denied = 3,
  bad_serial_config = 4,
  modbus_timeout = 5,
  modbus_protocol = 6,
  parse_error = 7,
  disconnected = 8,
  config = 9,
  io = 10,
};

std::string_view connector_error_code(ConnectorErrorKind kind);

struct ConnectorError {
  ConnectorErrorKind kind = ConnectorErrorKind::io;
  std::string message;

  // "[code] message", the form shown to people and kept as a session's last error.
  std::string text() const;
  bool operator==(const ConnectorError&) const = default;
};

std::string fmt_connector_error(const ConnectorError& error);

// The categories an operating-system error is sorted into before it gets a code. Error numbers
// differ between systems, so the sorting goes by symbolic name.
enum class IoCategory : std::uint8_t {
  not_found,
  permission_denied,
  connection_refused,
  connection_reset,
  host_unreachable,
  network_unreachable,
  connection_aborted,
  not_connected,
  addr_in_use,
  addr_not_available,
  network_down,
  broken_pipe,
  already_exists,
  would_block,
  not_a_directory,
  is_a_directory,
  directory_not_empty,
  read_only_filesystem,
  filesystem_loop,
  stale_network_file_handle,
  invalid_input,
  invalid_data,
  timed_out,
  // Every category from here on is an `io` error.
  write_zero,
  storage_full,
  not_seekable,
  quota_exceeded,
  file_too_large,
  resource_busy,
  executable_file_busy,
  deadlock,
  crosses_devices,
  too_many_links,
  invalid_filename,
  argument_list_too_long,
  interrupted,
  unsupported,
  unexpected_eof,
  out_of_memory,
  in_progress,
  other,
  uncategorized,
};

IoCategory io_category_of_errno(int errnum);
std::string_view io_category_description(IoCategory category);
ConnectorErrorKind connector_error_kind_of(IoCategory category);

// "<context>: <system text> (os error <n>)", its kind from the error number's category.
ConnectorError connector_error_from_io(std::string_view context, int errnum);
// For an error that has a category but no number: "<context>: <category description>".
ConnectorError connector_error_from_io(std::string_view context, IoCategory category);
// For an error made with its own message (a wait that expired: "Operation timed out").
ConnectorError connector_error_from_io(std::string_view context, IoCategory category, std::string_view message);

}  // namespace quillmor::hardware
