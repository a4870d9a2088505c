#pragma once

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "lib/async_runtime.hpp"

namespace quillmor {

// A thread pool whose threads start with its first use: a start that needs none of them (the
// loopback host's, before it is ready) does not wait for some thirty threads to be made.
class LazyThreadPool {
 public:
  explicit LazyThreadPool(std::size_t threads) : threads_(threads) {}
  // Joins the threads, if they were ever started. When the last owner lets go inside a task on one
  // of the pool's own threads (a command's task holding the last reference to the application), a
  // thread cannot wait for itself, and freeing the pool under the task that runs on it would pull
  // the pool from under that thread: a thread of its own joins and frees the pool once the task
  // has returned.
  ~LazyThreadPool() {
    if (pool_ && pool_->get_executor().running_in_this_thread()) {
      std::thread([pool = std::move(pool_)] { pool->join(); }).detach();
      return;
    }
    join();
  }
  LazyThreadPool(const LazyThreadPool&) = delete;
  LazyThreadPool& operator=(const LazyThreadPool&) = delete;

  boost::asio::thread_pool& get() {
    std::call_once(started_, [this] { pool_ = std::make_unique<boost::asio::thread_pool>(threads_); });
    return *pool_;
  }
  // Waits until the pool has no more work and its threads have ended; on one of its own threads,
  // returns at once (the destructor then hands the pool on).
  void join() {
    if (pool_ && !pool_->get_executor().running_in_this_thread()) pool_->join();
  }

 private:
  std::size_t threads_;
  std::once_flag started_;
  std::unique_ptr<boost::asio::thread_pool> pool_;
};

// Threads of their own for one kind of wait, with a bound on the calls in flight.
class WaitLane {
 public:
  WaitLane(std::size_t threads, std::size_t max_in_flight)
      : pool_(threads), max_in_flight_(max_in_flight), in_flight_(std::make_shared<std::atomic<std::size_t>>(0)) {}
  ~WaitLane() { pool_.join(); }

  bool try_post(std::function<void()> task) {
    if (in_flight_->fetch_add(1) >= max_in_flight_) {
      in_flight_->fetch_sub(1);
      return false;
    }
    boost::asio::post(pool_.get(), [in_flight = in_flight_, task = std::move(task)] {
      // The count goes down however the task ends.
      struct Done {
        std::atomic<std::size_t>& count;
        ~Done() { count.fetch_sub(1); }
      } done{*in_flight};
      task();
    });
    return true;
  }

 private:
  LazyThreadPool pool_;
  std::size_t max_in_flight_;
  std::shared_ptr<std::atomic<std::size_t>> in_flight_;
};

// The thread pools behind AsyncRuntime, for code that needs their executors (timers).
class AsyncPools {
 public:
  AsyncPools(std::size_t workers, std::size_t blocking) : workers_(workers), blocking_(blocking) {}
  ~AsyncPools() {
    command_lane_.join();
    workers_.join();
    blocking_.join();
  }

  boost::asio::thread_pool& workers() { return workers_.get(); }
  boost::asio::thread_pool& blocking_pool() { return blocking_.get(); }
  // One thread: what is posted runs in the order it was posted.
  boost::asio::thread_pool& command_lane() { return command_lane_.get(); }

  WaitLane& lane(WaitKind kind) {
    switch (kind) {
      case WaitKind::opener: return opener_;
      case WaitKind::update_check: return update_check_;
      case WaitKind::long_answer: return long_answer_;
      case WaitKind::backups: return backups_;
      case WaitKind::page_reading: break;
    }
    return page_reading_;
  }

 private:
  LazyThreadPool workers_;
  LazyThreadPool blocking_;
  LazyThreadPool command_lane_{1};
  // A file manager takes one request at a time anyway; a few more wait their turn.
  WaitLane opener_{2, 8};
  // One check runs; one more may wait for it. The page checks once at start and on demand.
  WaitLane update_check_{1, 2};
  // One large message per socket at a time (a socket reads on once its message is read).
  WaitLane page_reading_{2, 1024};
  // Long answers are built one at a time, each from the read its call began; a page asks for a
  // few at once at most (a screen's listings), so the bound is never reached in use.
  WaitLane long_answer_{1, 1024};
  // The backups folder's work, one piece at a time in the order asked (a snapshot copies the whole
  // store, for seconds on a large one, on a connection of its own); the page and the launch ask for
  // a few at most.
  WaitLane backups_{1, 64};
};

}  // namespace quillmor
