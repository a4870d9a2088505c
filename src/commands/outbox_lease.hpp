#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>

namespace quillmor::commands {

// Who may drain the outbox right now. Every page on this core (the window, browser tabs on the
// loopback address) drains the same outbox; two drains at once would send one event twice. A page
// asks for the lease before each pass and renews it while it sends; a page that vanishes without
// releasing it loses it when it runs out.
class OutboxDrainLease {
 public:
  // The longest a lease is granted for at once. A page renews well within it; a larger ask is cut
  // down to it, so the expiry is always a time that can be reached and compared.
  static constexpr std::int64_t kMaxTtlMs = 10 * 60 * 1000;

  // Grants (or renews) the lease to `holder` when it is free, ran out, or is the holder's already.
  bool acquire(const std::string& holder, std::int64_t now_ms, std::int64_t ttl_ms) {
    if (holder.empty() || ttl_ms <= 0) return false;
    std::lock_guard lock(mutex_);
    if (!holder_.empty() && holder_ != holder && now_ms < expires_at_ms_) return false;
    holder_ = holder;
    expires_at_ms_ = now_ms + std::min(ttl_ms, kMaxTtlMs);
    return true;
  }

  // Gives the lease back; a holder that does not hold it changes nothing.
  void release(const std::string& holder) {
    std::lock_guard lock(mutex_);
    if (holder_ != holder) return;
    holder_.clear();
    expires_at_ms_ = 0;
  }

 private:
  std::mutex mutex_;
  std::string holder_;
  std::int64_t expires_at_ms_ = 0;
};

}  // namespace quillmor::commands
