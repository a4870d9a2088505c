/*
 * Hands each task to one of the pools in AsyncPools, which decides the thread it runs on and
 * whether it keeps its order.
 */
#include "lib/async_runtime.hpp"

#include <boost/asio/post.hpp>

#include "lib/async_pools.hpp"

namespace quillmor {

AsyncRuntime::AsyncRuntime(std::size_t workers, std::size_t blocking)
    : pools_(std::make_unique<AsyncPools>(workers, blocking)) {}

// Joins both pools before anything else of the runtime goes away.
AsyncRuntime::~AsyncRuntime() { pools_.reset(); }

void AsyncRuntime::post_to_workers(std::function<void()> task) {
  boost::asio::post(pools_->workers(), std::move(task));
}

// The lane counts the task before posting it, so a refusal comes back at once and the caller still
// owes its call an answer.
bool AsyncRuntime::spawn_waiting(WaitKind kind, std::function<void()> task) {
  return pools_->lane(kind).try_post(std::move(task));
}

void AsyncRuntime::run_in_command_order(std::function<void()> task) {
  boost::asio::post(pools_->command_lane(), std::move(task));
}

// spawn_blocking wraps its work in a packaged_task, so an exception lands in the future, not on
// the pool's thread.
void AsyncRuntime::post_to_blocking_pool(std::function<void()> task) {
  boost::asio::post(pools_->blocking_pool(), std::move(task));
}

}  // namespace quillmor
