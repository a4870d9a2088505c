// The runtime's pools when the last owner of the application lets go inside one of the pools' own
// tasks (a command's task holding the last reference): the pools are freed without a thread
// waiting for itself or losing the pool it runs on.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "lib/async_runtime.hpp"

namespace quillmor {
namespace {

TEST(AsyncRuntimeLifetime, LastOwnerLettingGoInsideAPoolsTaskFreesThePoolsCleanly) {
  using Post = std::function<bool(AsyncRuntime&, std::function<void()>)>;
  struct Case {
    std::string pool;
    Post post;
  };
  const std::vector<Case> cases = {
      {"workers", [](AsyncRuntime& r, std::function<void()> task) { r.spawn(std::move(task)); return true; }},
      {"blocking pool", [](AsyncRuntime& r, std::function<void()> task) { (void)r.spawn_blocking(std::move(task)); return true; }},
      {"a wait lane", [](AsyncRuntime& r, std::function<void()> task) { return r.spawn_waiting(WaitKind::opener, std::move(task)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pool);
    auto runtime = std::make_shared<AsyncRuntime>(2, 2);
    auto held = std::make_shared<std::shared_ptr<AsyncRuntime>>(runtime);
    std::promise<void> let_go;
    auto freed = std::make_shared<std::promise<void>>();
    auto freed_future = freed->get_future();
    ASSERT_TRUE(c.post(*runtime, [held, let_go_future = let_go.get_future().share(), freed] {
      let_go_future.wait();
      held->reset();  // the last reference: the runtime and its pools go away here, on this thread
      freed->set_value();
    }));
    runtime.reset();
    let_go.set_value();
    ASSERT_EQ(freed_future.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the task never came back from freeing the runtime";
  }
}

}  // namespace
}  // namespace quillmor
