#pragma once

#include <memory>

#include "lib/command_table.hpp"
#include "platform/credential_store.hpp"

namespace quillmor::shell {

// Adds the credential store's commands ("plugin:secrets|get", "|set", "|delete") behind the shell
// grant. Each checks its arguments at once, then runs the store's work on the blocking pool (the
// store waits on D-Bus, sometimes on an unlock prompt) and answers the call from there, once. The
// secret itself is never logged nor put in an error text.
void register_secret_commands(CommandTable& table, const std::shared_ptr<platform::CredentialStore>& store);

}  // namespace quillmor::shell
