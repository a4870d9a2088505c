// The loopback host in this process: a large page message is read away from the io thread, so
// the other pages' calls are answered meanwhile, and the socket that sent it keeps its order; the
// synchronous command it calls still runs where every other one does, one at a time.
#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <atomic>
#include <memory>
#include <future>
#include <string>
#include <thread>
#include <vector>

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

TEST(LoopbackLargeMessage, SynchronousCommandsRunOneAtATimeWhateverTheirSizeAndHoldNoSocket) {
  auto app = std::make_shared<App>();
  // A synchronous command that counts how many run at once; the first one waits for the test's
  // gate, as a write waits for a database another program holds, and the others take a moment,
  // as writing a long setting or a chart image does, so that two running together would meet.
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  std::atomic<int> calls{0};
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  app->commands.add("probe", CommandClass::sync, [&](Call&) -> Result<Value> {
    const int now = ++running;
    for (int seen = most.load(); seen < now && !most.compare_exchange_weak(seen, now);) {
    }
    if (calls++ == 0) opened.wait();
    std::this_thread::sleep_for(5ms);
    --running;
    return Value(true);
  });
  boost::asio::io_context io;
  LoopbackHost host(app, io);
  ASSERT_TRUE(host.listen(0));
  auto work = boost::asio::make_work_guard(io);
  std::thread loop([&io] { io.run(); });

  {
    std::vector<std::unique_ptr<testing::IpcClient>> pages;
    for (int i = 0; i < 3; ++i) pages.push_back(std::make_unique<testing::IpcClient>(host.port(), host.token()));
    const std::string padding(512 * 1024, 'x');
    auto probe = [&](int id) { return R"({"id":)" + std::to_string(id) + R"(,"cmd":"probe","args":{"padding":")" + padding + "\"}}"; };
    EXPECT_FALSE(pages[0]->send_text(probe(1), 1, 0ms));
    // While that command waits, the host still serves the pages: another page's call it answers
    // itself, and that page's own large call is read and queued behind the waiting one.
    testing::IpcClient other(host.port(), host.token());
    EXPECT_EQ(other.call("no_such_command", nlohmann::json::object(), 20s).value, "command no_such_command not found");
    for (int round = 0; round < 4; ++round) {
      for (std::size_t page = 1; page < pages.size(); ++page) EXPECT_FALSE(pages[page]->send_text(probe(round + 2), round + 2, 0ms));
    }
    EXPECT_EQ(other.call("no_such_command", nlohmann::json::object(), 20s).value, "command no_such_command not found");
    gate.set_value();
    ASSERT_TRUE(pages[0]->wait_answer(1, 60s));
    for (std::size_t page = 1; page < pages.size(); ++page) {
      for (int round = 0; round < 4; ++round) {
        auto answer = pages[page]->wait_answer(round + 2, 60s);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->value, true);
      }
    }
  }
  EXPECT_EQ(calls.load(), 9);
  EXPECT_EQ(most.load(), 1) << "two synchronous commands ran at once";
  work.reset();
  io.stop();
  loop.join();
}

}  // namespace
}  // namespace quillmor::shell
