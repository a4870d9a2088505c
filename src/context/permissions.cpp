#include "context/permissions.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace quillmor::context {
namespace {

// The shell commands a page of ours may call: the default sets of the app, event and opener
// facilities and the credential store's three operations, written "plugin:<facility>|<command>".
// Opening a local path is deliberately absent: the page never needs it. The other facilities of
// the window shell (windows, menus, trays, images, paths) are not offered by this shell at all.
constexpr std::array<std::string_view, 17> kAllowedShellCommands{
    "plugin:app|version",
    "plugin:app|name",
    "plugin:app|identifier",
    "plugin:app|bundle_type",
    "plugin:app|shell_version",
    "plugin:app|supports_multiple_windows",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:opener|open_url",
    "plugin:opener|reveal_item_in_dir",
    "plugin:secrets|get",
    "plugin:secrets|set",
    "plugin:secrets|delete",
};

constexpr std::array<std::string_view, 4> kOpenerSchemes{"http", "https", "mailto", "tel"};

}  // namespace

Status check_caller(const Caller& caller, std::string_view command) {
  if (!caller.own_origin) {
    return Error("command " + std::string(command) + " is not allowed from a page outside the application");
  }
  if (caller.window_label != kMainWindowLabel) {
    return Error("command " + std::string(command) + " is not allowed in window " + caller.window_label);
  }
  return {};
}

Status check_shell_command(const Caller& caller, std::string_view command) {
  if (auto s = check_caller(caller, command); !s) return s;
  if (std::find(kAllowedShellCommands.begin(), kAllowedShellCommands.end(), command) == kAllowedShellCommands.end()) {
    return Error(std::string(command) + " not allowed: it is not among the shell commands this application grants");
  }
  return {};
}

Status check_opener_url(std::string_view url) {
  auto colon = url.find(':');
  bool valid_scheme = colon != std::string_view::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(url[0]));
  std::string scheme;
  if (valid_scheme) {
    for (char c : url.substr(0, colon)) {
      auto uc = static_cast<unsigned char>(c);
      if (!std::isalnum(uc) && c != '+' && c != '-' && c != '.') {
        valid_scheme = false;
        break;
      }
      scheme += static_cast<char>(std::tolower(uc));
    }
  }
  if (!valid_scheme) return Error("not a URL: " + std::string(url));
  if (std::find(kOpenerSchemes.begin(), kOpenerSchemes.end(), scheme) == kOpenerSchemes.end()) {
    return Error("URL scheme " + scheme + " is not allowed by the opener's scope");
  }
  for (char c : url) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return Error("not a URL: it holds control characters");
  }
  return {};
}

}  // namespace quillmor::context
