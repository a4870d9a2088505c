#pragma once

#include <boost/asio/thread_pool.hpp>

#include <cstddef>

namespace quillmor {

// The two thread pools behind AsyncRuntime, for code that needs their executors (timers).
class AsyncPools {
 public:
  AsyncPools(std::size_t workers, std::size_t blocking) : workers_(workers), blocking_(blocking) {}
  ~AsyncPools() {
    workers_.join();
    blocking_.join();
  }

  boost::asio::thread_pool& workers() { return workers_; }
  boost::asio::thread_pool& blocking_pool() { return blocking_; }

 private:
  boost::asio::thread_pool workers_;
  boost::asio::thread_pool blocking_;
};

}  // namespace quillmor
