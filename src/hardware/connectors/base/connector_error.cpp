/*
 * Turns operating-system failures into the small set of connector codes. An error number is first
 * sorted into an IoCategory, and connector_error_kind_of then reduces that category to a
 * ConnectorErrorKind. The connector_error_from_io overloads join that kind with a message that
 * starts with the caller's context. The remaining functions give the text for codes, categories
 * and whole errors.
 */
#include "hardware/connectors/base/connector_error.hpp"

#include <cerrno>
#include <string>

#include "lib/error.hpp"

namespace quillmor::hardware {

// These strings reach the page, so renaming one changes what its readers must match. The switch
// has no default, which lets a compiler warn when a new kind has no text.
std::string_view connector_error_code(ConnectorErrorKind kind) {
  switch (kind) {
    case ConnectorErrorKind::missing_driver: return "missing_driver";
    case ConnectorErrorKind::busy_port: return "busy_port";
    case ConnectorErrorKind::port_not_found: return "port_not_found";
    case ConnectorErrorKind::permission_denied: return "permission_denied";
    case ConnectorErrorKind::bad_serial_config: return "bad_serial_config";
    case ConnectorErrorKind::modbus_timeout: return "modbus_timeout";
    case ConnectorErrorKind::modbus_protocol: return "modbus_protocol";
    case ConnectorErrorKind::parse_error: return "parse_error";
    case ConnectorErrorKind::disconnected: return "disconnected";
    case ConnectorErrorKind::config: return "config";
    case ConnectorErrorKind::io: return "io";
  }
  // Reached only for a value outside the enum, which is then reported as a general I/O error.
  return "io";
}

std::string ConnectorError::text() const { return fmt_connector_error(*this); }

// A busy_port error with the message "in use" becomes "[busy_port] in use". The message is added
// unchanged, so an empty one leaves the code and a trailing space.
std::string fmt_connector_error(const ConnectorError& error) {
  std::string out = "[";
  out += connector_error_code(error.kind);
  out += "] ";
  out += error.message;
  return out;
}

// Sorts by meaning only and leaves the choice of connector code to connector_error_kind_of. Some
// categories, such as invalid_data and unexpected_eof, have no error number here and arise only
// when a caller names them.
IoCategory io_category_of_errno(int errnum) {
  switch (errnum) {
    case ENOENT: return IoCategory::not_found;
    // Both numbers mean a refusal by the system, so they share one category and later one code.
    case EPERM:
    case EACCES: return IoCategory::permission_denied;
    case ECONNREFUSED: return IoCategory::connection_refused;
    case ECONNRESET: return IoCategory::connection_reset;
    case EHOSTUNREACH: return IoCategory::host_unreachable;
    case ENETUNREACH: return IoCategory::network_unreachable;
    case ECONNABORTED: return IoCategory::connection_aborted;
    case ENOTCONN: return IoCategory::not_connected;
    case EADDRINUSE: return IoCategory::addr_in_use;
    case EADDRNOTAVAIL: return IoCategory::addr_not_available;
    case ENETDOWN: return IoCategory::network_down;
    case EPIPE: return IoCategory::broken_pipe;
    case EEXIST: return IoCategory::already_exists;
    // Linux gives EWOULDBLOCK the same value as EAGAIN, so a separate case for it would be a
    // duplicate label and would not compile there.
    case EAGAIN: return IoCategory::would_block;
    case ENOTDIR: return IoCategory::not_a_directory;
    case EISDIR: return IoCategory::is_a_directory;
    case ENOTEMPTY: return IoCategory::directory_not_empty;
    case EROFS: return IoCategory::read_only_filesystem;
    case ELOOP: return IoCategory::filesystem_loop;
    case ESTALE: return IoCategory::stale_network_file_handle;
    case EINVAL: return IoCategory::invalid_input;
    case ETIMEDOUT: return IoCategory::timed_out;
    case ENOSPC: return IoCategory::storage_full;
    case ESPIPE: return IoCategory::not_seekable;
    case EDQUOT: return IoCategory::quota_exceeded;
    case EFBIG: return IoCategory::file_too_large;
    // This category is not would_block or addr_in_use, so EBUSY ends up with the code io and not
    // busy_port.
    case EBUSY: return IoCategory::resource_busy;
    case ETXTBSY: return IoCategory::executable_file_busy;
    case EDEADLK: return IoCategory::deadlock;
    case EXDEV: return IoCategory::crosses_devices;
    case EMLINK: return IoCategory::too_many_links;
    case ENAMETOOLONG: return IoCategory::invalid_filename;
    case E2BIG: return IoCategory::argument_list_too_long;
    case EINTR: return IoCategory::interrupted;
    case ENOSYS:
    case EOPNOTSUPP: return IoCategory::unsupported;
    case ENOMEM: return IoCategory::out_of_memory;
    case EINPROGRESS: return IoCategory::in_progress;
    // An unlisted number still yields a usable error: it gets the code io, and its message is
    // built from the number itself.
    default: return IoCategory::uncategorized;
  }
}

// Supplies the message text for errors that have a category but no error number. Errors that have
// a number take their text from os_error instead.
std::string_view io_category_description(IoCategory category) {
  switch (category) {
    case IoCategory::not_found: return "entity not found";
    case IoCategory::permission_denied: return "permission denied";
    case IoCategory::connection_refused: return "connection refused";
    case IoCategory::connection_reset: return "connection reset";
    case IoCategory::host_unreachable: return "host unreachable";
    case IoCategory::network_unreachable: return "network unreachable";
    case IoCategory::connection_aborted: return "connection aborted";
    case IoCategory::not_connected: return "not connected";
    case IoCategory::addr_in_use: return "address in use";
    case IoCategory::addr_not_available: return "address not available";
    case IoCategory::network_down: return "network down";
    case IoCategory::broken_pipe: return "broken pipe";
    case IoCategory::already_exists: return "entity already exists";
    case IoCategory::would_block: return "operation would block";
    case IoCategory::not_a_directory: return "not a directory";
    case IoCategory::is_a_directory: return "is a directory";
    case IoCategory::directory_not_empty: return "directory not empty";
    case IoCategory::read_only_filesystem: return "read-only filesystem or storage medium";
    case IoCategory::filesystem_loop: return "filesystem loop or indirection limit (e.g. symlink loop)";
    case IoCategory::stale_network_file_handle: return "stale network file handle";
    case IoCategory::invalid_input: return "invalid input parameter";
    case IoCategory::invalid_data: return "invalid data";
    case IoCategory::timed_out: return "timed out";
    case IoCategory::write_zero: return "write zero";
    case IoCategory::storage_full: return "no storage space";
    case IoCategory::not_seekable: return "seek on unseekable file";
    case IoCategory::quota_exceeded: return "quota exceeded";
    case IoCategory::file_too_large: return "file too large";
    case IoCategory::resource_busy: return "resource busy";
    case IoCategory::executable_file_busy: return "executable file busy";
    case IoCategory::deadlock: return "deadlock";
    case IoCategory::crosses_devices: return "cross-device link or rename";
    case IoCategory::too_many_links: return "too many links";
    case IoCategory::invalid_filename: return "invalid filename";
    case IoCategory::argument_list_too_long: return "argument list too long";
    case IoCategory::interrupted: return "operation interrupted";
    case IoCategory::unsupported: return "unsupported";
    case IoCategory::unexpected_eof: return "unexpected end of file";
    case IoCategory::out_of_memory: return "out of memory";
    case IoCategory::in_progress: return "in progress";
    case IoCategory::other: return "other error";
    case IoCategory::uncategorized: return "uncategorized error";
  }
  return "uncategorized error";
}

// Many categories share a code, so the exact cause survives only in the message. A category that
// needs its own reaction from the session must be listed here, because everything unlisted becomes
// io.
ConnectorErrorKind connector_error_kind_of(IoCategory category) {
  switch (category) {
    case IoCategory::not_found: return ConnectorErrorKind::port_not_found;
    case IoCategory::permission_denied: return ConnectorErrorKind::permission_denied;
    // In all four cases a link that existed is gone or was never up. A refused connection or an
    // unreachable host is not among them and falls to io.
    case IoCategory::connection_reset:
    case IoCategory::connection_aborted:
    case IoCategory::not_connected:
    case IoCategory::broken_pipe: return ConnectorErrorKind::disconnected;
    // An address in use and an operation that would block are both reported as a resource someone
    // else holds.
    case IoCategory::addr_in_use:
    case IoCategory::would_block: return ConnectorErrorKind::busy_port;
    case IoCategory::invalid_input: return ConnectorErrorKind::bad_serial_config;
    // Every timeout gets this code, including one from a transport that does not speak Modbus,
    // since the category does not say where it came from.
    case IoCategory::timed_out: return ConnectorErrorKind::modbus_timeout;
    default: return ConnectorErrorKind::io;
  }
}

// On Linux, context "open" with ENOENT gives the kind port_not_found and the message "open: No
// such file or directory (os error 2)". The number must be saved right after the failing call,
// since later calls can overwrite errno.
ConnectorError connector_error_from_io(std::string_view context, int errnum) {
  return ConnectorError{connector_error_kind_of(io_category_of_errno(errnum)),
                        os_error(std::string(context), errnum).display()};
}

// Context "read" with timed_out gives "read: timed out" and the kind modbus_timeout.
ConnectorError connector_error_from_io(std::string_view context, IoCategory category) {
  return connector_error_from_io(context, category, io_category_description(category));
}

// The category decides only the kind and the message only the text, so the two are not checked
// against each other. With "read", timed_out and "Operation timed out", the text is "read:
// Operation timed out".
ConnectorError connector_error_from_io(std::string_view context, IoCategory category, std::string_view message) {
  std::string text(context);
  text += ": ";
  text += message;
  return ConnectorError{connector_error_kind_of(category), std::move(text)};
}

}  // namespace quillmor::hardware
