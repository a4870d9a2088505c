/*
 * Shortens a full thread name to the system's limit and gives it to the calling thread.
 */
#include "hardware/session/thread_name.hpp"

#include <pthread.h>

namespace quillmor::hardware {

std::string os_thread_name(std::string_view full_name) {
  constexpr std::size_t kMaxBytes = 15;
  if (full_name.size() <= kMaxBytes) return std::string(full_name);
  // If a two-byte character fills bytes 14 and 15, byte 15 is a continuation, so cut drops to 14.
  std::size_t cut = kMaxBytes;
  // Step back over continuation bytes so no character is split.
  while (cut > 0 && (static_cast<unsigned char>(full_name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(full_name.substr(0, cut));
}

void name_current_thread(std::string_view full_name) {
  const std::string name = os_thread_name(full_name);
  pthread_setname_np(pthread_self(), name.c_str());
}

}  // namespace quillmor::hardware
