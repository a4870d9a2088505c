#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace quillmor {

class AsyncPools;

// Waits on another program or the network, each kind on threads of its own so that they never
// hold a worker or the blocking pool that other commands need. Each kind also bounds how many of
// its calls may be in flight (running or queued); one more is refused at once.
enum class WaitKind {
  opener,        // the desktop's file manager or URL opener
  update_check,  // the update server
  page_reading,  // reading a large page message, so that other pages are served meanwhile
  long_answer,   // building a long answer (a listing), so that other pages are served meanwhile
  backups,       // the backups folder: snapshots of the whole store, its listing, pruning and removals
};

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

  // Runs the task on the kind's own threads. False, and the task dropped, when the kind already
  // has as many calls in flight as it allows.
  bool spawn_waiting(WaitKind kind, std::function<void()> task);

  // The command lane: one thread that runs its tasks one at a time, in the order they were handed
  // in. A host whose own thread must never wait for a command runs the page's calls here.
  void run_in_command_order(std::function<void()> task);

  AsyncPools& pools() { return *pools_; }

 private:
  void post_to_workers(std::function<void()> task);
  void post_to_blocking_pool(std::function<void()> task);

  std::unique_ptr<AsyncPools> pools_;
};

}  // namespace quillmor
