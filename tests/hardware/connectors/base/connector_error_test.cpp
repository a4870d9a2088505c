/*
 * Checks how failures become ConnectorError values with a kind, a message and a text form. An
 * errno is first mapped to an IoCategory and the category to a ConnectorErrorKind; a failure
 * without a number enters at the category. Codes and descriptions are compared as exact strings,
 * so rewording one breaks these tests.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "hardware/connectors/base/connector_error.hpp"

namespace quillmor::hardware {
namespace {

TEST(ConnectorError, TextFormPutsTheCodeInBrackets) {
  ConnectorError error{ConnectorErrorKind::config, "no serial port selected"};
  EXPECT_EQ(error.text(), "[config] no serial port selected");
  EXPECT_EQ(fmt_connector_error(error), error.text());
}

// The index in the list is the numeric value of the enumerator, so inserting or moving a kind
// fails here. One added at the end is only covered once both the list and the loop bound grow.
TEST(ConnectorError, CodesKeepTheirOrder) {
  const char* codes[] = {"missing_driver", "busy_port",       "port_not_found", "permission_denied",
                         "bad_serial_config", "modbus_timeout", "modbus_protocol", "parse_error",
                         "disconnected",   "config",          "io"};
  for (int value = 0; value <= 10; ++value) {
    EXPECT_EQ(connector_error_code(static_cast<ConnectorErrorKind>(value)), codes[value]) << value;
  }
}

// The category is held as its description, so a row checks the intermediate step and its wording
// together.
struct ErrnoCase {
  int errnum;
  ConnectorErrorKind kind;
  const char* category;
};

// Some rows are easy to guess wrong. EAGAIN means busy_port, but EBUSY is plain io. ETIMEDOUT
// gives modbus_timeout whatever the context was, and ENODEV is uncategorized rather than
// port_not_found. EAGAIN and EWOULDBLOCK are the same number on many systems but may differ, so
// both are listed.
TEST(ConnectorError, ErrnoMappingTable) {
  const ErrnoCase cases[] = {
      {ENOENT, ConnectorErrorKind::port_not_found, "entity not found"},
      {EPERM, ConnectorErrorKind::permission_denied, "permission denied"},
      {EACCES, ConnectorErrorKind::permission_denied, "permission denied"},
      {ECONNREFUSED, ConnectorErrorKind::io, "connection refused"},
      {ECONNRESET, ConnectorErrorKind::disconnected, "connection reset"},
      {EHOSTUNREACH, ConnectorErrorKind::io, "host unreachable"},
      {ENETUNREACH, ConnectorErrorKind::io, "network unreachable"},
      {ECONNABORTED, ConnectorErrorKind::disconnected, "connection aborted"},
      {ENOTCONN, ConnectorErrorKind::disconnected, "not connected"},
      {EADDRINUSE, ConnectorErrorKind::busy_port, "address in use"},
      {EADDRNOTAVAIL, ConnectorErrorKind::io, "address not available"},
      {ENETDOWN, ConnectorErrorKind::io, "network down"},
      {EPIPE, ConnectorErrorKind::disconnected, "broken pipe"},
      {EEXIST, ConnectorErrorKind::io, "entity already exists"},
      {EAGAIN, ConnectorErrorKind::busy_port, "operation would block"},
      {EWOULDBLOCK, ConnectorErrorKind::busy_port, "operation would block"},
      {ENOTDIR, ConnectorErrorKind::io, "not a directory"},
      {EISDIR, ConnectorErrorKind::io, "is a directory"},
      {ENOTEMPTY, ConnectorErrorKind::io, "directory not empty"},
      {EROFS, ConnectorErrorKind::io, "read-only filesystem or storage medium"},
      {ELOOP, ConnectorErrorKind::io, "filesystem loop or indirection limit (e.g. symlink loop)"},
      {ESTALE, ConnectorErrorKind::io, "stale network file handle"},
      {EINVAL, ConnectorErrorKind::bad_serial_config, "invalid input parameter"},
      {ETIMEDOUT, ConnectorErrorKind::modbus_timeout, "timed out"},
      {ENOSPC, ConnectorErrorKind::io, "no storage space"},
      {EBUSY, ConnectorErrorKind::io, "resource busy"},
      {EINTR, ConnectorErrorKind::io, "operation interrupted"},
      {ENOSYS, ConnectorErrorKind::io, "unsupported"},
      {EOPNOTSUPP, ConnectorErrorKind::io, "unsupported"},
      {ENOMEM, ConnectorErrorKind::io, "out of memory"},
      {EINPROGRESS, ConnectorErrorKind::io, "in progress"},
      {EIO, ConnectorErrorKind::io, "uncategorized error"},
      {ENODEV, ConnectorErrorKind::io, "uncategorized error"},
  };
  // Both halves of the mapping are checked separately and then the combined call, so a failure
  // shows which step went wrong.
  for (const auto& c : cases) {
    const auto category = io_category_of_errno(c.errnum);
    EXPECT_EQ(io_category_description(category), c.category) << c.errnum;
    EXPECT_EQ(connector_error_kind_of(category), c.kind) << c.errnum;
    EXPECT_EQ(connector_error_from_io("ctx", c.errnum).kind, c.kind) << c.errnum;
  }
}

TEST(ConnectorError, MessageCarriesContextSystemTextAndNumber) {
  const auto error = connector_error_from_io("modbus tcp write", EPIPE);
  EXPECT_EQ(error.kind, ConnectorErrorKind::disconnected);
  // The system text and the number depend on the platform, so the expected string is built at run
  // time. On Linux it reads "modbus tcp write: Broken pipe (os error 32)".
  EXPECT_EQ(error.message,
            std::string("modbus tcp write: ") + std::strerror(EPIPE) + " (os error " + std::to_string(EPIPE) + ")");
  EXPECT_EQ(error.text(), "[disconnected] " + error.message);
}

// Without an errno there is no "(os error N)" suffix. The category's description follows the
// context unless the caller gives its own message, which replaces it.
TEST(ConnectorError, ErrorsWithoutNumberUseCategoryOrOwnMessage) {
  const auto described = connector_error_from_io("serial read", IoCategory::invalid_data);
  // invalid_data maps to io, unlike EINVAL, whose category is invalid input parameter and whose
  // kind is bad_serial_config.
  EXPECT_EQ(described.kind, ConnectorErrorKind::io);
  EXPECT_EQ(described.message, "serial read: invalid data");

  const auto waited = connector_error_from_io("serial read", IoCategory::timed_out, "Operation timed out");
  // The kind still comes from the category; the caller's message only changes the wording.
  EXPECT_EQ(waited.kind, ConnectorErrorKind::modbus_timeout);
  EXPECT_EQ(waited.message, "serial read: Operation timed out");

  EXPECT_EQ(connector_error_from_io("tcp read", IoCategory::unexpected_eof).message, "tcp read: unexpected end of file");
}

}  // namespace
}  // namespace quillmor::hardware
