/*
 * Keeps secrets in a map and passes get, set and remove through enter(), which applies the hold,
 * throw or failure a test has asked for before the map is touched.
 */
#include "support/memory_credential_store.hpp"

namespace quillmor::testing {

std::optional<std::string> MemoryCredentialStore::enter() {
  std::unique_lock lock(mutex_);
  entered_ = true;
  // Waiting gives up the mutex, so release() and entered() can run meanwhile. The flags below are
  // read after the wait, so a failure set during a hold also hits the calls being held.
  released_.wait(lock, [this] { return !held_; });
  if (throws_) throw std::runtime_error("the store broke");
  return failure_;
}

Result<std::optional<std::string>> MemoryCredentialStore::get(const std::string& key) {
  // enter() has dropped its lock by now, so locking again below does not deadlock.
  if (auto failure = enter()) return Error(*failure);
  std::lock_guard lock(mutex_);
  auto it = secrets_.find(key);
  // A missing key is a success with no value, not an Error.
  if (it == secrets_.end()) return std::optional<std::string>{};
  return std::optional<std::string>(it->second);
}

Status MemoryCredentialStore::set(const std::string& key, const std::string& secret) {
  if (auto failure = enter()) return Error(*failure);
  std::lock_guard lock(mutex_);
  secrets_[key] = secret;
  return {};
}

Status MemoryCredentialStore::remove(const std::string& key) {
  if (auto failure = enter()) return Error(*failure);
  std::lock_guard lock(mutex_);
  secrets_.erase(key);
  return {};
}

std::map<std::string, std::string> MemoryCredentialStore::contents() {
  std::lock_guard lock(mutex_);
  return secrets_;
}

void MemoryCredentialStore::fail_with(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(text);
}

void MemoryCredentialStore::throw_on_calls() {
  std::lock_guard lock(mutex_);
  throws_ = true;
}

void MemoryCredentialStore::hold() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

void MemoryCredentialStore::release() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  released_.notify_all();
}

bool MemoryCredentialStore::entered() {
  std::lock_guard lock(mutex_);
  // Stays true once a first call has arrived, even after release().
  return entered_;
}

}  // namespace quillmor::testing
