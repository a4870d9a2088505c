/*
 * Takes credentials out of a profile before it leaves the program. without_secrets receives its
 * argument by value, so the caller's profile stays as it was. It empties the token and passes the
 * URL and each header line through the two text helpers. These return their input unchanged when
 * they find nothing to replace and keep no state.
 */
#include "hardware/profile/profile_secrets.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace quillmor::hardware {
namespace {

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string header_without_secret(const std::string& header) {
  static constexpr std::array<std::string_view, 3> credential_headers = {"Authorization", "Proxy-Authorization",
                                                                         "Cookie"};
  const auto colon = header.find(':');
  if (colon == std::string::npos) return header;
  // Blanks are trimmed for the comparison only; the answer keeps the name as written, so " cookie
  // : a=1" becomes " cookie : redacted".
  const std::string_view name = trim_blanks(std::string_view(header).substr(0, colon));
  for (auto credential : credential_headers) {
    if (same_ignoring_case(name, credential)) return header.substr(0, colon) + ": " + kRedacted;
  }
  return header;
}

std::string url_without_password(const std::string& url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return url;
  const auto authority_begin = scheme_end + 3;
  // Ending the authority here keeps an '@' in the path or query from being taken for the end of a
  // user part.
  const auto authority_end = url.find_first_of("/?#", authority_begin);
  const std::string_view authority =
      std::string_view(url).substr(authority_begin, authority_end == std::string::npos ? std::string::npos
                                                                                        : authority_end - authority_begin);
  const auto at = authority.rfind('@');
  if (at == std::string_view::npos) return url;
  const auto colon = authority.substr(0, at).find(':');
  if (colon == std::string_view::npos) return url;
  const auto password_begin = authority_begin + colon + 1;
  return url.substr(0, password_begin) + kRedacted + url.substr(authority_begin + at);
}

HardwareProfile without_secrets(HardwareProfile profile) {
  profile.network.auth_token.clear();
  profile.network.url = url_without_password(profile.network.url);
  for (auto& header : profile.network.headers) header = header_without_secret(header);
  return profile;
}

}  // namespace quillmor::hardware
