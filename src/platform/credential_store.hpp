#pragma once

#include <memory>
#include <optional>
#include <string>

#include "lib/error.hpp"

namespace quillmor::platform {

// The user's credential store: secrets (tokens) kept by the desktop under a key of ours, never in
// our own files. Calls may wait on the store (a D-Bus round trip, an unlock prompt): never call
// them on the main thread.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The secret kept under the key; no value when there is none.
  virtual Result<std::optional<std::string>> get(const std::string& key) = 0;
  // Keeps the secret under the key, replacing any earlier one.
  virtual Status set(const std::string& key, const std::string& secret) = 0;
  // Forgets the secret under the key; nothing kept under it is not a failure.
  virtual Status remove(const std::string& key) = 0;
};

// The desktop's Secret Service (over the session bus, through libsecret). Items go to the default
// collection, one per key, marked with our schema so that nothing else's items are touched.
// Without a reachable service every call fails with a text that says so; nothing is kept anywhere
// else instead.
std::shared_ptr<CredentialStore> secret_service_store();

// The schema name and attribute our items carry (also what `secret-tool lookup key <key>` finds).
inline constexpr const char* kSecretSchemaName = "io.Quillmor.Ruzazoz.Secret";
inline constexpr const char* kSecretKeyAttribute = "key";

}  // namespace quillmor::platform
