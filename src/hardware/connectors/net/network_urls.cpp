/*
 * Builds the URLs that the HTTP and WebSocket clients use from a profile, strips a URL for
 * display, and splits one into connection parts. All of it is plain text work: no name is looked
 * up and no percent-encoding is decoded. Both the stripping and the splitting end the authority at
 * the first "/", "?" or "#" before they look for a user part.
 */
#include "hardware/connectors/net/network_urls.hpp"

#include <cctype>

namespace quillmor::hardware {
namespace {

std::string host_port_url(const HardwareProfile& profile, std::string_view plain, std::string_view secure) {
  const auto& network = profile.network;
  if (!network.url.empty()) return network.url;
  return std::string(network.tls ? secure : plain) + "://" + network.host + ":" + std::to_string(network.port);
}

}  // namespace

std::string http_polling_url(const HardwareProfile& profile) { return host_port_url(profile, "http", "https"); }

std::string websocket_url(const HardwareProfile& profile) { return host_port_url(profile, "ws", "wss"); }

std::string url_without_credentials(std::string_view url) {
  std::string_view rest = url;
  std::string out;
  if (const auto scheme_end = rest.find("://"); scheme_end != std::string_view::npos) {
    out.append(rest.substr(0, scheme_end + 3));
    rest.remove_prefix(scheme_end + 3);
    const auto authority_end = rest.find_first_of("/?#");
    const auto authority = rest.substr(0, authority_end);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  }
  out.append(rest.substr(0, rest.find_first_of("?#")));
  return out;
}

std::optional<UrlParts> split_url(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return std::nullopt;
  UrlParts parts;
  for (char c : url.substr(0, scheme_end)) parts.scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  std::string_view rest = url.substr(scheme_end + 3);
  const auto authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  // substr would throw if given npos as its start, so a URL that ends with its authority gets an
  // empty rest.
  rest = authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

  std::string_view port;
  // The colons inside a bracketed IPv6 address are not port separators, so the port is looked for
  // only behind the "]".
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    parts.host = std::string(authority.substr(1, close - 1));
    const auto after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
    }
  } else {
    const auto colon = authority.rfind(':');
    parts.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (parts.host.empty()) return std::nullopt;
  if (port.empty()) {
    const bool secure = parts.scheme == "wss" || parts.scheme == "https";
    parts.port = secure ? "443" : "80";
  } else {
    // Checked before stoul, which would throw on text without digits or on a number too large for
    // it.
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    if (std::stoul(std::string(port)) > 65535) return std::nullopt;
    parts.port = std::string(port);
  }
  const auto fragment = rest.find('#');
  parts.target = std::string(rest.substr(0, fragment));
  if (parts.target.empty() || parts.target.front() == '?') parts.target.insert(0, "/");
  return parts;
}

}  // namespace quillmor::hardware
