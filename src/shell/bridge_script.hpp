#pragma once

#include <string>
#include <string_view>

namespace quillmor::shell {

enum class BridgeTransport { gtk, loopback };

// The script a host places in every page before the application's own script: it defines
// window.__QUILLMOR_IPC__ over the host's transport and hands link clicks to the opener.
std::string bridge_script(BridgeTransport transport);

// The page with the script placed first in its head (or at the very start when it has none).
std::string inject_script(std::string_view html, std::string_view script);

}  // namespace quillmor::shell
