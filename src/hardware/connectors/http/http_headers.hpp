#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hardware/profile/profile.hpp"

namespace quillmor::hardware {

struct HttpHeader {
  std::string name;
  std::string value;
  bool operator==(const HttpHeader&) const = default;
};

// "Name: value" split at its first colon, both sides without surrounding white space; nothing
// for an entry without a colon.
std::optional<HttpHeader> parse_header_entry(std::string_view entry);

// The headers a poll sends, in order: the profile's entries, each replacing an earlier one of
// exactly the same name (names beginning "x-" or "X-" may repeat), then "Authorization: Bearer
// <token>" when the profile has a token.
std::vector<HttpHeader> http_request_headers(const NetworkConfig& network);

// POST when the method says so in any letter case; every other method polls with GET.
bool http_method_is_post(std::string_view method);

}  // namespace quillmor::hardware
