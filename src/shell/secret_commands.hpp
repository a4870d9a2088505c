#pragma once

#include <memory>

#include "lib/call.hpp"
#include "lib/error.hpp"
#include "platform/credential_store.hpp"

namespace quillmor::shell {

// True for the credential store's commands ("plugin:secrets|get", "|set", "|delete").
bool is_secret_command(const Call& call);

// Checks the arguments here, then runs the store's work on the blocking pool (the store waits on
// D-Bus, sometimes on an unlock prompt) and answers the call from there, once. The secret itself
// is never logged nor put in an error text.
Result<Value> run_secret_command(Call& call, const std::shared_ptr<platform::CredentialStore>& store);

}  // namespace quillmor::shell
