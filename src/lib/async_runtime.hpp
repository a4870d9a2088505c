#pragma once

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace quillmor {

// Workers for asynchronous commands and the discovery task, plus a separate pool for work that
// waits on devices, files or the network, so that such waits never starve the workers.
class AsyncRuntime {
 public:
  AsyncRuntime(std::size_t workers = 4, std::size_t blocking = 16) : workers_(workers), blocking_(blocking) {}
  ~AsyncRuntime() {
    workers_.join();
    blocking_.join();
  }

  template <class F>
  void spawn(F&& task) {
    boost::asio::post(workers_, std::forward<F>(task));
  }

  template <class F>
  auto spawn_blocking(F&& work) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
    using R = std::invoke_result_t<std::decay_t<F>>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(work));
    auto future = task->get_future();
    boost::asio::post(blocking_, [task] { (*task)(); });
    return future;
  }

  boost::asio::thread_pool& workers() { return workers_; }
  boost::asio::thread_pool& blocking_pool() { return blocking_; }

 private:
  boost::asio::thread_pool workers_;
  boost::asio::thread_pool blocking_;
};

}  // namespace quillmor
