#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hardware/profile/profile.hpp"

namespace quillmor::hardware {

// The address an HTTP poll goes to: `url` as written, else "http(s)://<host>:<port>".
std::string http_polling_url(const HardwareProfile& profile);
// The address a WebSocket connects to: `url` as written, else "ws(s)://<host>:<port>".
std::string websocket_url(const HardwareProfile& profile);

// The URL as it may be shown, logged or kept as a reading's device: without the user part
// ("user:password@"), the query and the fragment, which can carry credentials.
std::string url_without_credentials(std::string_view url);

// A URL taken apart for a client that connects itself: the host without brackets, the port (the
// scheme's default when none is written) and the request target (path and query, "/" when empty).
struct UrlParts {
  std::string scheme;
  std::string host;
  std::string port;
  std::string target;
  bool operator==(const UrlParts&) const = default;
};
// Nothing for text without "scheme://" or a host, or with a port that is not a number.
std::optional<UrlParts> split_url(std::string_view url);

}  // namespace quillmor::hardware
