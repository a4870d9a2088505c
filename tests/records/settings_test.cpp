/*
 * Drives the settings and chart analysis commands through an in-process app, by name and with JSON
 * arguments as a caller would, and checks the answers. Every test builds its own app, so rows
 * written in one are not carried into another by the test code. Most checks write through one
 * command and read back through another; two tests also lock the app's database, to drop a table
 * or to read a column directly.
 */
#include <gtest/gtest.h>

#include "db/statement.hpp"
#include "lib/clock.hpp"
#include "support/in_process_app.hpp"

namespace quillmor {
namespace {

using testing::InProcessApp;

TEST(Settings, GetSetAllAndVisibility) {
  InProcessApp app;
  EXPECT_EQ(app.call("settings_all").value, Json::object());  // the two internal rows stay hidden
  EXPECT_TRUE(app.call("settings_get", {{"key", "never"}}).value.is_null());
  // Hidden from the full listing does not mean unreadable: asked for by its exact key, an internal
  // row is still returned.
  EXPECT_EQ(app.call("settings_get", {{"key", "_schema_version"}}).value, "5");

  ASSERT_TRUE(app.call("settings_set", {{"key", "a"}, {"value", "1"}}).ok);
  ASSERT_TRUE(app.call("settings_set", {{"key", "a"}, {"value", "2"}}).ok);
  ASSERT_TRUE(app.call("settings_set", {{"key", "empty"}, {"value", ""}}).ok);
  ASSERT_TRUE(app.call("settings_set", {{"key", ""}, {"value", "blank key"}}).ok);
  // Both this key and the next hold LIKE wildcards. A filter on '_%' without an escape would match
  // every non-empty key, so these would vanish from the listing along with the internal rows.
  ASSERT_TRUE(app.call("settings_set", {{"key", "x_y"}, {"value", "3"}}).ok);
  ASSERT_TRUE(app.call("settings_set", {{"key", "%"}, {"value", "4"}}).ok);

  EXPECT_EQ(app.call("settings_get", {{"key", "a"}}).value, "2");
  EXPECT_EQ(app.call("settings_get", {{"key", "empty"}}).value, "");
  Json expected = {{"a", "2"}, {"empty", ""}, {"", "blank key"}, {"x_y", "3"}, {"%", "4"}};
  EXPECT_EQ(app.call("settings_all").value, expected);
}

TEST(Settings, PageCannotWriteTheCoresOwnKeys) {
  InProcessApp app;
  auto answer = app.call("settings_set", {{"key", "_local_num_seq"}, {"value", "-5"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.error().find("reserved"), std::string::npos);
  // The refused write must leave the row as it was: -1000, not -5.
  EXPECT_EQ(app.call("settings_get", {{"key", "_local_num_seq"}}).value, "-1000");
}

TEST(Settings, MissingTableGivesTheCommandsPhrases) {
  InProcessApp app;
  {
    // The inner block ends the guard's life before the commands run, so none is called while the
    // test still holds the database.
    auto guard = app.database()->lock();
    ASSERT_TRUE(db::exec(guard->conn(), "DROP TABLE settings"));
  }
  EXPECT_EQ(app.call("settings_all").value, "preparing settings query");
  EXPECT_EQ(app.call("settings_get", {{"key", "a"}}).value, "reading setting");
  EXPECT_EQ(app.call("settings_set", {{"key", "a"}, {"value", "1"}}).value, "writing setting");
}

TEST(ChartAnalysis, SaveReplaceClearAndGet) {
  InProcessApp app;
  const std::string target = "roast:1";
  EXPECT_TRUE(app.call("chart_analysis_get", {{"target", target}}).value.is_null());
  ASSERT_TRUE(app.call("chart_analysis_save", {{"target", target}, {"shapes", "[ ]"}}).ok);
  EXPECT_EQ(app.call("chart_analysis_get", {{"target", target}}).value, "[ ]");  // stored as received
  ASSERT_TRUE(app.call("chart_analysis_save", {{"target", target}, {"shapes", "not json"}}).ok);
  EXPECT_EQ(app.call("chart_analysis_get", {{"target", target}}).value, "not json");

  // Blank text, or an empty array with whitespace around it, removes the row; the last case uses
  // the three-byte ideographic space U+3000. The "[ ]" saved above, with its space inside the
  // brackets, was kept instead.
  for (const char* clearing : {"", " [] ", "\n[]\t", "\xE3\x80\x80[]"}) {
    // Puts a row back on each pass; otherwise the null after the first pass would prove nothing.
    ASSERT_TRUE(app.call("chart_analysis_save", {{"target", target}, {"shapes", "[1]"}}).ok);
    ASSERT_TRUE(app.call("chart_analysis_save", {{"target", target}, {"shapes", clearing}}).ok);
    EXPECT_TRUE(app.call("chart_analysis_get", {{"target", target}}).value.is_null()) << clearing;
  }
  // Clearing a target without a row succeeds.
  EXPECT_TRUE(app.call("chart_analysis_save", {{"target", "profile:none"}, {"shapes", "[]"}}).ok);

  auto missing = app.call("chart_analysis_save", {{"shapes", "[1]"}});
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error().find("target"), std::string::npos);
}

TEST(ChartAnalysis, UpdatedAtIsWholeSecondsOfTheSave) {
  InProcessApp app;
  // Integer division drops the milliseconds: 12345 becomes 12000. Without it, a save at 12400
  // stored as 12000 would seem older than its own start.
  auto before = now_ms() / 1000 * 1000;
  ASSERT_TRUE(app.call("chart_analysis_save", {{"target", "t"}, {"shapes", "[1]"}}).ok);
  auto guard = app.database()->lock();
  auto stmt = db::Statement::prepare(guard->conn(), "SELECT updated_at FROM chart_analyses WHERE target = 't'");
  ASSERT_TRUE(stmt && *stmt->step());
  auto updated = stmt->int64(0);
  EXPECT_EQ(updated % 1000, 0);
  EXPECT_GE(updated, before);
  EXPECT_LE(updated, now_ms());
}

}  // namespace
}  // namespace quillmor
