#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "context/permissions.hpp"
#include "lib/call.hpp"
#include "platform/credential_store.hpp"
#include "platform/opener.hpp"

namespace quillmor::shell {

// The shell's own commands ("plugin:<facility>|<command>"), behind the permission check: the
// caller must be one of our pages in the window "main" and the command must be in the allowed
// set. Of the allowed commands this shell offers those the page uses; the rest answer that they
// are not available.
class ShellCommands {
 public:
  ShellCommands(std::shared_ptr<platform::Opener> opener, std::shared_ptr<platform::CredentialStore> credentials,
                std::string package_version);

  // Answers the call when its name is a shell command; false (unanswered) otherwise.
  bool handle(Call& call, const context::Caller& caller);

 private:
  Result<Value> run(Call& call);

  std::shared_ptr<platform::Opener> opener_;
  std::shared_ptr<platform::CredentialStore> credentials_;
  std::string package_version_;
  std::atomic<std::int64_t> next_listener_id_{1};
};

// Event names may hold letters, digits, "-", "/", ":" and "_".
bool valid_event_name(std::string_view name);

}  // namespace quillmor::shell
