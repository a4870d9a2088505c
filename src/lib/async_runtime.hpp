#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace quillmor {

class AsyncPools;

// Workers for asynchronous commands and the discovery task, plus a separate pool for work that
// waits on devices, files or the network, so that such waits never starve the workers.
// The pools themselves (Boost.Asio) live in lib/async_pools.hpp: only the few files that need an
// executor include it, which keeps Asio out of every file that merely spawns a task.
class AsyncRuntime {
 public:
  explicit AsyncRuntime(std::size_t workers = 4, std::size_t blocking = 16);
  ~AsyncRuntime();
  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;

  template <class F>
  void spawn(F&& task) {
    post_to_workers(std::function<void()>(std::forward<F>(task)));
  }

  template <class F>
  auto spawn_blocking(F&& work) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
    using R = std::invoke_result_t<std::decay_t<F>>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(work));
    auto future = task->get_future();
    post_to_blocking_pool([task] { (*task)(); });
    return future;
  }

  AsyncPools& pools() { return *pools_; }

 private:
  void post_to_workers(std::function<void()> task);
  void post_to_blocking_pool(std::function<void()> task);

  std::unique_ptr<AsyncPools> pools_;
};

}  // namespace quillmor
