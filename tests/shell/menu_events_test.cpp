/*
 * Feeds menu item ids to on_menu_event and checks the three possible outcomes: an event for the
 * page, a new zoom factor, or a screenshot command whose result is reported as an event. The
 * fixture subscribes to the app's events and collects them in emitted_, while the zoom's callback
 * collects factors in applied_. Expectations are read straight after each choice, so events and
 * factors must have arrived by the time on_menu_event returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/app.hpp"
#include "shell/menu_events.hpp"

namespace quillmor::shell {
namespace {

struct Emitted {
  std::string name;
  Json payload;
  bool operator==(const Emitted&) const = default;
};

class MenuEventsTest : public ::testing::Test {
 protected:
  // Payloads arrive as JSON text and are parsed here, so the tables below can compare them with
  // plain strings.
  void SetUp() override {
    app_->events.subscribe([this](const std::string& name, const std::string& payload) {
      emitted_.push_back({name, Json::parse(payload)});
    });
  }
  void choose(std::string_view id) { on_menu_event(app_, zoom_, id, nullptr); }

  std::shared_ptr<App> app_ = std::make_shared<App>();
  std::vector<double> applied_;
  ZoomState zoom_{[this](double f) { applied_.push_back(f); }};
  std::vector<Emitted> emitted_;
};

TEST_F(MenuEventsTest, ItemsBecomeEventsForThePage) {
  struct Case {
    const char* id;
    std::vector<Emitted> expected;
  };
  // What follows a known prefix is passed on as it stands: "nav_dest_unknown-place" yields
  // "unknown-place", and a bare "nav_dest_" yields an empty payload. An id that merely resembles a
  // prefix, such as "prefs_sectio", emits nothing.
  const Case cases[] = {
      {"open_prefs", {{"menu:open-preferences", ""}}},
      {"prefs_section_units", {{"menu:open-preferences", "units"}}},
      {"prefs_section_about", {{"menu:open-preferences", "about"}}},
      {"prefs_section_", {{"menu:open-preferences", ""}}},
      {"nav_dest_green-beans", {{"menu:navigate", "green-beans"}}},
      {"nav_dest_live", {{"menu:navigate", "live"}}},
      {"nav_dest_", {{"menu:navigate", ""}}},
      {"nav_dest_unknown-place", {{"menu:navigate", "unknown-place"}}},
      {"capture_chart", {{"menu:capture-chart", ""}}},
      {"quit", {}},
      {"prefs_sectio", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    emitted_.clear();
    choose(c.id);
    EXPECT_EQ(emitted_, c.expected) << c.id;
  }
  // A zoom that was never used reads 0.0, not 1.0, yet its first step counts from 1.0, as the
  // sequences in the next test show.
  EXPECT_EQ(zoom_.current(), 0.0) << "no event item touches the zoom";
  EXPECT_TRUE(applied_.empty());
}

TEST_F(MenuEventsTest, ZoomSequences) {
  struct Case {
    std::vector<const char*> ids;
    double expected;
  };
  // Factors are compared exactly, so sums are written as the additions that produce them. The long
  // runs end at the limits: 25 steps up would reach 3.5 but stop at 3.0, and 15 steps down would
  // reach -0.5 but stop at 0.5.
  std::vector<Case> cases{
      {{"zoom_in"}, 1.1},
      {{"zoom_out"}, 0.9},
      {{"zoom_reset", "zoom_in"}, 1.0 + 0.1},
      {{"zoom_in", "zoom_in"}, 1.1 + 0.1},
      {{"zoom_reset"}, 1.0},
      {std::vector<const char*>(25, "zoom_in"), 3.0},
      {std::vector<const char*>(15, "zoom_out"), 0.5},
  };
  // Ten steps up from 1.0 are plain additions: just above 2.0, never rounded.
  Case ten{{"zoom_reset"}, 1.0};
  double expected = 1.0;
  for (int i = 0; i < 10; ++i) {
    ten.ids.push_back("zoom_in");
    expected += 0.1;
  }
  ten.expected = expected;
  cases.push_back(ten);

  for (const auto& c : cases) {
    // Each case needs an untouched zoom, since the fixture's own would carry its factor from one
    // case into the next.
    ZoomState zoom([this](double f) { applied_.push_back(f); });
    applied_.clear();
    for (const char* id : c.ids) on_menu_event(app_, zoom, id, nullptr);
    EXPECT_EQ(zoom.current(), c.expected) << c.ids.size() << " steps from " << c.ids.front();
    // The callback runs once per choice, even when the factor is already at its limit and does not
    // change.
    ASSERT_EQ(applied_.size(), c.ids.size());
    EXPECT_EQ(applied_.back(), c.expected);
    for (double f : applied_) {
      EXPECT_GE(f, 0.5);
      EXPECT_LE(f, 3.0);
    }
  }
  EXPECT_GT(ten.expected, 2.0);
  EXPECT_TRUE(emitted_.empty());
}

TEST_F(MenuEventsTest, ScreenshotItemsRunTheirCommandsAndReport) {
  std::string next_error;
  int runs = 0;
  app_->commands.add("capture_screenshot", CommandClass::sync, [&](Call&) -> Result<Value> {
    ++runs;
    if (!next_error.empty()) return Error(next_error);
    return Value("/home/r/Pictures/Quillmor/shot.png");
  });
  app_->commands.add("open_screenshots_dir", CommandClass::sync, [&](Call&) -> Result<Value> {
    ++runs;
    if (!next_error.empty()) return Error(next_error);
    return Value("/home/r/Pictures/Quillmor");
  });

  choose("capture_screenshot");
  choose("open_screenshots");
  next_error = "could not open the screenshots folder";
  choose("open_screenshots");
  next_error = "screen recording permission is missing";
  choose("capture_screenshot");
  EXPECT_EQ(runs, 4);
  // Four runs give three events: opening the folder successfully is silent, while a failure of
  // either command is reported with the command's own error text.
  EXPECT_EQ(emitted_, (std::vector<Emitted>{
                          {"screenshot:saved", "/home/r/Pictures/Quillmor/shot.png"},
                          {"screenshot:error", "could not open the screenshots folder"},
                          {"screenshot:error", "screen recording permission is missing"},
                      }));
}

// No command is registered here, so the lookup itself fails; only the event's name is fixed, not
// its wording.
TEST_F(MenuEventsTest, AMissingScreenshotCommandIsReportedAsAnError) {
  choose("capture_screenshot");
  ASSERT_EQ(emitted_.size(), 1u);
  EXPECT_EQ(emitted_[0].name, "screenshot:error");
}

}  // namespace
}  // namespace quillmor::shell
