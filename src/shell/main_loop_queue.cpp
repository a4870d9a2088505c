#include "shell/main_loop_queue.hpp"

#include <glib.h>

namespace quillmor::shell {

void MainLoopQueue::post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  work_.push_back(std::move(work));
  if (scheduled_) return;
  scheduled_ = true;
  // The source holds its own share of the queue, so a late post never touches a freed queue.
  auto* keep = new std::shared_ptr<MainLoopQueue>(shared_from_this());
  g_idle_add_full(G_PRIORITY_DEFAULT, &MainLoopQueue::drain, keep,
                  [](void* data) { delete static_cast<std::shared_ptr<MainLoopQueue>*>(data); });
}

int MainLoopQueue::drain(void* data) {
  auto& self = *static_cast<std::shared_ptr<MainLoopQueue>*>(data);
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(self->mutex_);
    batch.swap(self->work_);
    self->scheduled_ = false;
  }
  for (auto& work : batch) work();
  return G_SOURCE_REMOVE;
}

}  // namespace quillmor::shell
