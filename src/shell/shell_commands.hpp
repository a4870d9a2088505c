#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "lib/command_table.hpp"
#include "platform/credential_store.hpp"
#include "platform/opener.hpp"

namespace quillmor::shell {

// The most one "plugin:event|emit" may carry, as JSON text: every open page receives it.
inline constexpr std::size_t kMaxEmitPayloadBytes = 8 * 1024 * 1024;

// What the shell's own commands work with.
struct ShellServices {
  std::shared_ptr<platform::Opener> opener;
  std::shared_ptr<platform::CredentialStore> credentials;
  std::string package_version;
};

// Adds the shell's own commands ("plugin:<facility>|<command>") to the table, each behind the
// shell grant: the caller must be one of our pages in the window "main" and the command must be in
// the allowed set. Of the allowed commands this shell offers those the page uses; the router
// answers the rest that they are not available.
void register_shell_commands(CommandTable& table, ShellServices services);

// Event names may hold letters, digits, "-", "/", ":" and "_".
bool valid_event_name(std::string_view name);

}  // namespace quillmor::shell
