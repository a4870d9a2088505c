#include "shell/window_navigation.hpp"

namespace quillmor::shell {

bool is_own_page(std::string_view uri) {
  return uri.starts_with(kAppOrigin) && (uri.size() == kAppOrigin.size() || uri[kAppOrigin.size()] == '/');
}

NavigationTarget classify_navigation(std::string_view uri) {
  if (is_own_page(uri) || uri == "about:blank") return NavigationTarget::own_page;
  // A blob: address names the origin that made it; only the page's own are its files. data: and
  // file: addresses, and blobs of any other origin, are not the page's to hand out.
  constexpr std::string_view blob = "blob:";
  if (uri.starts_with(blob) && is_own_page(uri.substr(blob.size()))) return NavigationTarget::own_download;
  return NavigationTarget::elsewhere;
}

}  // namespace quillmor::shell
