#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace quillmor::shell {

// Hands work from any thread to the GTK main loop, in the order it was posted. WebKitGTK is not
// thread-safe: answers from workers and events from any thread go through here.
class MainLoopQueue : public std::enable_shared_from_this<MainLoopQueue> {
 public:
  static std::shared_ptr<MainLoopQueue> create() { return std::shared_ptr<MainLoopQueue>(new MainLoopQueue()); }

  void post(std::function<void()> work);

 private:
  MainLoopQueue() = default;
  static int drain(void* data);

  std::mutex mutex_;
  std::deque<std::function<void()>> work_;
  bool scheduled_ = false;
};

}  // namespace quillmor::shell
