#include "platform/serial/serial_error.hpp"

#include <cerrno>
#include <cstring>

namespace quillmor::hardware {

SerialError SerialError::timed_out(std::string message) {
  return SerialError{SerialErrorKind::os, std::move(message), ETIMEDOUT};
}

SerialError serial_error_from_errno(int errnum) {
  std::string text = std::strerror(errnum);
  switch (errnum) {
    case EBUSY:
      return SerialError{SerialErrorKind::no_device, std::move(text), errnum};
    case ENOENT:
    case EINTR:
    case EACCES:
    case EAGAIN:
    case EADDRINUSE:
    case EADDRNOTAVAIL:
    case ECONNABORTED:
    case ECONNRESET:
    case ENOTCONN:
    case ETIMEDOUT:
    case ECONNREFUSED:
      return SerialError{SerialErrorKind::os, std::move(text), errnum};
    default:
      return SerialError{SerialErrorKind::unknown, std::move(text), errnum};
  }
}

}  // namespace quillmor::hardware
