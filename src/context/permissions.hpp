#pragma once

#include <string>
#include <string_view>

#include "lib/error.hpp"

namespace quillmor::context {

// Who is calling: the label of the calling window and whether the calling page is one of the
// application's own pages (served from the embedded assets) rather than a remote one.
struct Caller {
  std::string window_label;
  bool own_origin = false;
};

// The one window every permission is bound to.
inline constexpr std::string_view kMainWindowLabel = "main";

// Any command at all: only the application's own pages in the window "main" may call.
Status check_caller(const Caller& caller, std::string_view command);

// One of the shell's own commands ("plugin:<facility>|<command>"): the caller check above, then
// the allowed set. Nothing outside the set is allowed; nothing is denied explicitly.
Status check_shell_command(const Caller& caller, std::string_view command);

// Whether the opener may open this URL: the schemes http, https, mailto and tel, any address.
Status check_opener_url(std::string_view url);

}  // namespace quillmor::context
