#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "db/database.hpp"
#include "db/statement.hpp"
#include "lib/event_bus.hpp"
#include "lib/json.hpp"
#include "roasting/roast_keeper.hpp"
#include "support/temp_dir.hpp"

namespace quillmor::roasting {
namespace {

using quillmor::testing::TempDir;

std::string tick(double elapsed, double bt) {
  return Json{{"timestampMs", 1'700'000'000'000 + static_cast<std::int64_t>(elapsed * 1000)},
              {"elapsedSeconds", elapsed},
              {"btC", bt},
              {"etC", nullptr},
              {"rorCPerMin", 1.5},
              {"gasPct", 40},
              {"fanPct", nullptr},
              {"drumRpm", 55},
              {"quality", "good"}}
      .dump();
}

Json state(const std::string& uuid, Json charge_elapsed, const std::string& status = "roasting") {
  return Json{{"uuid", uuid}, {"status", status}, {"chargeDriverElapsed", charge_elapsed}};
}

std::vector<double> elapsed_of(const Json& held) {
  std::vector<double> out;
  for (const auto& entry : held["entries"]) out.push_back(entry.is_array() ? entry[1].get<double>() : -1);
  return out;
}

// The keeper as the program runs it: fed by the event bus, written to a database that a second
// keeper, as after a kill, reads again.
class RoastKeeperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = db::open_database(dir.path());
    ASSERT_TRUE(opened) << opened.error().report();
    database = *opened;
  }
  Json held(RoastKeeper& keeper, bool take_notice = false) { return Json::parse(keeper.held_json(take_notice)); }

  TempDir dir;
  std::shared_ptr<db::Database> database;
  EventBus bus;
};

TEST_F(RoastKeeperTest, ARoastKeepsItsPreRollAndEverySampleAcrossAFeedRestartAndARestartOfTheProgram) {
  auto keeper = start_roast_keeper(database, bus);
  EXPECT_EQ(keeper->held_json(false), "null");
  EXPECT_FALSE(keeper->holds_roast()) << "samples before a charge are no roast in progress";
  // A feed that starts again before the charge begins a clean buffer, as the page's does.
  for (double e : {5.0, 6.0}) bus.emit_text("roast:tick", tick(e, 150));
  bus.emit_text("hardware:status", R"({"state":"connecting","connector":"simulated","message":null})");
  for (int e = 0; e <= 100; ++e) bus.emit_text("roast:tick", tick(e, 200 - e * 0.1));
  bus.emit_text("hardware:samples", "[]");
  ASSERT_TRUE(keeper->hold(state("r-1", 90.0)));
  EXPECT_TRUE(keeper->holds_roast());
  for (double e : {101.0, 102.0}) bus.emit_text("roast:tick", tick(e, 180));
  // The feed starts again during the roast: its samples are kept after a feed mark.
  bus.emit_text("roast:connection", R"({"kind":"connected","host":"/dev/ttyUSB0","message":null})");
  bus.emit_text("roast:sample", tick(0.5, 181));
  ASSERT_TRUE(keeper->hold(state("r-1", 90.0)));  // a mark recorded: the same roast, its state written at once

  Json first = held(*keeper);
  EXPECT_EQ(first["chargeIndex"], 61);  // 30 .. 90
  std::vector<double> expected;
  for (int e = 30; e <= 102; ++e) expected.push_back(e);
  expected.push_back(-1);
  expected.push_back(0.5);
  EXPECT_EQ(elapsed_of(first), expected);
  EXPECT_EQ(first["storedEntries"], expected.size());
  // A tick carries no damper and is the hardware feed's sample; absent figures stay absent.
  EXPECT_EQ(first["entries"][0], Json::parse(R"([1700000030000,30.0,197.0,null,1.5,40,null,55,null,null,null,3])"));

  bus.emit_text("roast:tick", tick(103, 182));  // not yet written when the program is killed
  keeper.reset();  // a clean stop writes what is pending; a kill leaves only what was written

  EventBus after_restart;
  auto restarted = start_roast_keeper(database, after_restart);
  Json taken = held(*restarted, true);
  EXPECT_EQ(taken["interrupted"], true);
  EXPECT_TRUE(restarted->holds_roast()) << "a roast taken up from disk is still in progress";
  EXPECT_EQ(taken["state"], state("r-1", 90.0));
  EXPECT_EQ(taken["chargeIndex"], 61);
  expected.push_back(103);
  expected.push_back(-1);  // the program's own feeds start again
  EXPECT_EQ(elapsed_of(taken), expected);
  EXPECT_EQ(held(*restarted)["interrupted"], false) << "the user is told once";

  ASSERT_TRUE(restarted->release("other"));
  EXPECT_NE(restarted->held_json(false), "null") << "only the roast held is let go";
  EXPECT_TRUE(restarted->holds_roast());
  ASSERT_TRUE(restarted->release("r-1"));
  EXPECT_EQ(restarted->held_json(false), "null");
  EXPECT_FALSE(restarted->holds_roast());
  EventBus third;
  EXPECT_EQ(start_roast_keeper(database, third)->held_json(false), "null");
}

TEST_F(RoastKeeperTest, ARoastStoredAsFinishedIsNeitherTakenUpAgainNorOffered) {
  {
    auto keeper = start_roast_keeper(database, bus);
    bus.emit_text("roast:tick", tick(1, 200));
    ASSERT_TRUE(keeper->hold(state("r-2", 1.0, "completed")));
    auto guard = database->lock();
    ASSERT_TRUE(db::exec(guard->conn(),
                         "INSERT INTO roasts(local_uuid, payload, created_at) VALUES('r-2', '{}', 1)"));
  }
  EventBus after_restart;
  auto restarted = start_roast_keeper(database, after_restart);
  EXPECT_EQ(restarted->held_json(false), "null");

  // A page that stored the roast went before it could let it go: no page is offered it again.
  ASSERT_TRUE(restarted->hold(state("r-3", nullptr, "completed")));
  {
    auto guard = database->lock();
    ASSERT_TRUE(db::exec(guard->conn(), "INSERT INTO roasts(local_uuid, payload, created_at) VALUES('r-3', '{}', 1)"));
  }
  EXPECT_EQ(restarted->held_json(false), "null");
}

// A program asked to stop writes the roast's pending readings as it ends. The page's socket hears
// each reading before the keeper does (it listens first), and the reader's thread can be held up
// between the two: a reading the page already shows must still be written before the end.
TEST_F(RoastKeeperTest, AReadingThePageHeardAsTheProgramStopsIsWrittenBeforeItEnds) {
  std::mutex mutex;
  std::condition_variable changed;
  bool hold_up = false;
  bool page_heard = false;
  bool written = false;
  // The page's socket: hands the reading on, then its thread is held up until the write is done
  // (bounded, since a settling write waits for this very emission to end).
  bus.subscribe([&](const std::string& name, const std::string&) {
    std::unique_lock lock(mutex);
    if (name != "roast:tick" || !hold_up) return;
    page_heard = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(2), [&] { return written; });
  });
  auto keeper = start_roast_keeper(database, bus);
  bus.emit_text("roast:tick", tick(1, 180));
  ASSERT_TRUE(keeper->hold(state("r-stop", 1.0)));
  {
    std::lock_guard lock(mutex);
    hold_up = true;
  }

  std::jthread reader([&] { bus.emit_text("roast:tick", tick(2, 181)); });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return page_heard; });
  }
  // The program's last write, as it ends.
  bus.settle();
  ASSERT_TRUE(keeper->write_pending());
  {
    std::lock_guard lock(mutex);
    written = true;
  }
  changed.notify_all();
  reader.join();

  // What is on disk now, read as the next start reads it (its own feed starts again after).
  EventBus next_start;
  auto restarted = start_roast_keeper(database, next_start);
  EXPECT_EQ(elapsed_of(held(*restarted)), (std::vector<double>{1, 2, -1}));
}

}  // namespace
}  // namespace quillmor::roasting
