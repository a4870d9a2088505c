// The loopback host in this process: a large page message is read away from the io thread, so
// the other pages' calls are answered meanwhile, and the socket that sent it keeps its order.
#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <future>
#include <string>
#include <thread>

#include "lib/app.hpp"
#include "shell/loopback_host.hpp"
#include "support/headless_app.hpp"

namespace quillmor::shell {
namespace {
using namespace std::chrono_literals;

TEST(LoopbackLargeMessage, IsReadAwayFromTheIoThreadWhileOtherPagesAreServed) {
  auto app = std::make_shared<App>();
  boost::asio::io_context io;
  LoopbackHost host(app, io);
  ASSERT_TRUE(host.listen(0));
  // Hold every thread that reads large messages, so this one waits for its turn however fast the
  // machine is.
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(app->runtime.spawn_waiting(WaitKind::page_reading, [opened] { opened.wait(); }));
  auto work = boost::asio::make_work_guard(io);
  std::thread loop([&io] { io.run(); });

  {
    testing::IpcClient large(host.port(), host.token());
    testing::IpcClient other(host.port(), host.token());
    const std::string text = R"({"id":1,"cmd":"no_such_command","args":{"x":")" + std::string(1024 * 1024, 'x') + "\"}}";
    EXPECT_FALSE(large.send_text(text, 1, 0ms));
    // The other page is answered while the large message still waits to be read ...
    auto answer = other.call("another_command", nlohmann::json::object(), 20s);
    EXPECT_EQ(answer.value, "command another_command not found");
    // ... and so is the large one's own next call, never before the large one itself.
    EXPECT_FALSE(large.send_text(R"({"id":2,"cmd":"third_command","args":{}})", 2, 0ms));
    EXPECT_FALSE(large.wait_answer(1, 0ms));
    EXPECT_FALSE(large.wait_answer(2, 0ms));
    gate.set_value();
    auto first = large.wait_answer(1, 20s);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value, "command no_such_command not found");
    auto second = large.wait_answer(2, 20s);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->value, "command third_command not found");
  }
  work.reset();
  io.stop();
  loop.join();
}

}  // namespace
}  // namespace quillmor::shell
