#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "connections/serial_link.hpp"

namespace quillmor::testing {

// A port in memory: every "READ" written queues the script's answer for reading; an empty queue
// reads as a time-out after a millisecond. Failures can be scripted for writes and reads.
class FakeSerialLink : public connections::SerialLink {
 public:
  struct Shared {
    std::mutex mutex;
    std::vector<std::string> written;
    std::function<std::optional<std::string>(int read_index)> answer;
    bool fail_writes = false;
    std::optional<std::string> read_failure;
    int reads = 0;
    int opens = 0;
    int closes = 0;
  };

  explicit FakeSerialLink(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  ~FakeSerialLink() override;

  Status write_all(std::string_view bytes) override;
  Status flush() override { return {}; }
  connections::ByteRead read_byte() override;

 private:
  std::shared_ptr<Shared> shared_;
  std::deque<char> incoming_;
};

// An opener whose every open gives a fake link over `shared`.
connections::LinkOpener fake_link_opener(std::shared_ptr<FakeSerialLink::Shared> shared);

}  // namespace quillmor::testing
