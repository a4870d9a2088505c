/*
 * Builds the header list of a poll from the profile's text entries and token, and decides between
 * POST and GET. Entries without a colon are left out silently. The token is added last, so it
 * replaces a profile entry named exactly "Authorization".
 */
#include "hardware/connectors/http/http_headers.hpp"

#include <algorithm>
#include <cctype>

#include "lib/text.hpp"

namespace quillmor::hardware {
namespace {

void set_header(std::vector<HttpHeader>& headers, HttpHeader header) {
  const bool may_repeat = header.name.starts_with("x-") || header.name.starts_with("X-");
  // Names are compared with their letter case, so "Accept" and "accept" both stay. A replacing
  // header goes to the end: A:1, B:2, A:3 becomes B:2, A:3.
  if (!may_repeat) std::erase_if(headers, [&](const HttpHeader& h) { return h.name == header.name; });
  headers.push_back(std::move(header));
}

}  // namespace

std::optional<HttpHeader> parse_header_entry(std::string_view entry) {
  const auto colon = entry.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return HttpHeader{std::string(trim_unicode_whitespace(entry.substr(0, colon))),
                    std::string(trim_unicode_whitespace(entry.substr(colon + 1)))};
}

std::vector<HttpHeader> http_request_headers(const NetworkConfig& network) {
  std::vector<HttpHeader> headers;
  for (const auto& entry : network.headers) {
    if (auto header = parse_header_entry(entry)) set_header(headers, std::move(*header));
  }
  if (!network.auth_token.empty()) set_header(headers, {"Authorization", "Bearer " + network.auth_token});
  return headers;
}

bool http_method_is_post(std::string_view method) {
  // The length must be tested first: std::equal reads as many characters of "POST" as the method
  // has.
  return method.size() == 4 && std::equal(method.begin(), method.end(), "POST", [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == b;
         });
}

}  // namespace quillmor::hardware
