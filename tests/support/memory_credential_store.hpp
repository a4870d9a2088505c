#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/credential_store.hpp"

namespace quillmor::testing {

// A credential store in memory, safe to call from the blocking pool, that can be made to fail,
// to throw, or to hold every call until the test lets it go.
class MemoryCredentialStore : public platform::CredentialStore {
 public:
  Result<std::optional<std::string>> get(const std::string& key) override;
  Status set(const std::string& key, const std::string& secret) override;
  Status remove(const std::string& key) override;

  // What the store holds now.
  std::map<std::string, std::string> contents();
  // Every later call fails with this text (none: calls work again).
  void fail_with(std::optional<std::string> text);
  // Every later call throws instead of answering.
  void throw_on_calls();
  // Calls wait inside the store until release(); entered() tells whether one has arrived.
  void hold();
  void release();
  bool entered();

 private:
  // Waits while held; then the failure to answer with, if any. Throws when asked to.
  std::optional<std::string> enter();

  std::mutex mutex_;
  std::condition_variable released_;
  std::map<std::string, std::string> secrets_;
  std::optional<std::string> failure_;
  bool throws_ = false;
  bool held_ = false;
  bool entered_ = false;
};

}  // namespace quillmor::testing
