/*
 * Imitates a serial port in memory: writes are recorded in Shared, a READ line queues the scripted
 * answer in the link, and read_byte hands it out one character at a time. Shared is held by shared
 * pointer, so a test can still inspect writes and counts after the link is gone.
 */
#include "support/fake_serial_link.hpp"

#include <chrono>
#include <thread>

namespace quillmor::testing {

FakeSerialLink::~FakeSerialLink() {
  std::lock_guard lock(shared_->mutex);
  ++shared_->closes;
}

Status FakeSerialLink::write_all(std::string_view bytes) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->fail_writes) return Error("Broken pipe");
  shared_->written.emplace_back(bytes);
  // Only this exact text asks for an answer. The script gets index 0, then 1, and the index
  // advances even when it gives none.
  if (bytes == "READ\n" && shared_->answer) {
    if (auto answer = shared_->answer(shared_->reads)) incoming_.insert(incoming_.end(), answer->begin(), answer->end());
    ++shared_->reads;
  }
  return {};
}

connections::ByteRead FakeSerialLink::read_byte() {
  {
    std::lock_guard lock(shared_->mutex);
    // A scripted failure comes before queued bytes, which stay queued.
    if (shared_->read_failure) return {connections::ByteRead::Status::failed, 0, *shared_->read_failure};
  }
  if (incoming_.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return {connections::ByteRead::Status::timed_out, 0, {}};
  }
  char c = incoming_.front();
  incoming_.pop_front();
  return {connections::ByteRead::Status::byte, c, {}};
}

connections::LinkOpener fake_link_opener(std::shared_ptr<FakeSerialLink::Shared> shared) {
  return [shared](const std::string&) -> Result<std::unique_ptr<connections::SerialLink>> {
    {
      std::lock_guard lock(shared->mutex);
      ++shared->opens;
    }
    return std::unique_ptr<connections::SerialLink>(std::make_unique<FakeSerialLink>(shared));
  };
}

}  // namespace quillmor::testing
