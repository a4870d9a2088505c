// The real program as `quillmor --headless`: while one page's long listing is being built, the
// other pages' calls (database calls included) and events go on, and so do the page's own next
// calls, while the listing lists what stood when the page asked for it.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/headless_app.hpp"

namespace quillmor {
namespace {
using nlohmann::json;
using namespace std::chrono_literals;

constexpr std::size_t kRows = 100000;

// Writes rows into the program's database from outside, as another connection to the same file.
void seed(const testing::HeadlessApp& app, const std::string& insert_select) {
  sqlite3* raw = nullptr;
  const auto file = (app.data_dir() / "didadir.sqlite").string();
  ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> conn(raw, sqlite3_close);
  sqlite3_busy_timeout(raw, 10000);
  const std::string sql = "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " +
                          std::to_string(kRows) + ") " + insert_select + " FROM n;";
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
}

// The start of a message as the wire format writes it (an answer may open with spaces).
std::string_view opening(const std::string& text) {
  const auto start = text.find_first_not_of(' ');
  return std::string_view(text).substr(start == std::string::npos ? text.size() : start, 48);
}

// A listing is read in its text: a document of 100,000 rows would take the test far longer to
// build than the core takes to list them.
std::size_t occurrences(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
  return count;
}

struct ListingCase {
  const char* listing;
  std::string seed_sql;
  std::string row_key;  // one per row of the listing's text
  // A change the same page sends right after asking for the listing, and the row it touches.
  json change;
  std::string changed_row;  // as it appears in the listing's text
  bool listed_before_change;
  std::size_t rows_after_change;
};

std::vector<ListingCase> listing_cases() {
  return {
      {"inventory_outbox_pending",
       "INSERT INTO sync_outbox (event_uuid, event_type, payload, created_at) "
       "SELECT printf('e%06d', x), 'lot.updated', '{\"note\":\"' || hex(zeroblob(60)) || '\"}', x",
       "\"event_uuid\":",
       {{"cmd", "inventory_outbox_complete"}, {"args", {{"eventUuid", "e000001"}, {"cloudId", 1}, {"resultJson", "{}"}}}},
       "\"event_uuid\":\"e000001\"", true, kRows - 1},
      {"roasts_list",
       "INSERT INTO roasts (local_uuid, payload, bean_name, created_at) "
       "SELECT printf('r%06d', x), '{}', hex(zeroblob(60)), x",
       "\"localUuid\":",
       {{"cmd", "roasts_insert"}, {"args", {{"localUuid", "r-new"}, {"payloadJson", "{}"}}}},
       "\"localUuid\":\"r-new\"", false, kRows + 1},
  };
}

TEST(LoopbackLongAnswer, CallsAreServedWhileAListingIsBuiltAndItListsWhatStoodWhenAsked) {
  for (const auto& c : listing_cases()) {
    SCOPED_TRACE(c.listing);
    testing::HeadlessApp app;
    seed(app, c.seed_sql);
    testing::IpcClient lister(app.port(), app.token());
    testing::IpcClient other(app.port(), app.token());

    const json listing = {{"id", 1}, {"cmd", c.listing}, {"args", json::object()}};
    json change = c.change;
    change["id"] = 2;
    EXPECT_FALSE(lister.send_text(listing.dump(), 1, 0ms));
    EXPECT_FALSE(lister.send_text(change.dump(), 2, 0ms));

    // The other page's database call and event go through while the listing is being built ...
    auto setting = other.call("settings_set", {{"key", "other"}, {"value", "served"}}, 60s);
    EXPECT_TRUE(setting.ok) << setting.value;
    // A short read of every setting does not queue behind the listing either.
    auto settings = other.call("settings_all", json::object(), 60s);
    EXPECT_EQ(settings.value["other"], "served") << settings.value;
    auto emitted = other.call("plugin:event|emit", {{"event", "test:meanwhile"}, {"payload", 1}}, 60s);
    EXPECT_TRUE(emitted.ok) << emitted.value;
    ASSERT_TRUE(other.wait_event("test:meanwhile", 60s));

    // The listing's own page receives those events (the stored setting's and the emitted one)
    // before the listing, and the answer to the
    // change it sent after the listing while the listing is still being built: a short call never
    // waits behind the page's own long one.
    std::vector<std::string> order;
    std::optional<std::string> answer;
    while (!answer) {
      auto text = lister.next_text(120s);
      ASSERT_TRUE(text) << "no listing";
      const auto head = opening(*text);
      if (head.starts_with(R"({"id":1,)")) answer = std::move(text);
      else if (head.starts_with(R"({"id":2,"ok":)")) order.push_back("change");
      else if (head.starts_with(R"({"event":"test:meanwhile")")) order.push_back("event");
      else if (head.starts_with(R"({"event":"settings:changed")")) order.push_back("setting");
      else ADD_FAILURE() << "unexpected: " << head;
    }
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<std::string>{"change", "event", "setting"})) << "not all before the listing";

    // The listing lists what stood when the page asked for it: nothing of the change it sent after.
    ASSERT_TRUE(opening(*answer).starts_with(R"({"id":1,"ok":[)")) << opening(*answer);
    EXPECT_EQ(occurrences(*answer, c.row_key), kRows);
    EXPECT_EQ(answer->find(c.changed_row) != std::string::npos, c.listed_before_change);
    answer.reset();

    EXPECT_FALSE(lister.send_text(R"({"id":3,"cmd":")" + std::string(c.listing) + R"(","args":{}})", 3, 0ms));
    auto after = lister.next_text(120s);
    ASSERT_TRUE(after);
    ASSERT_TRUE(opening(*after).starts_with(R"({"id":3,"ok":[)")) << opening(*after);
    EXPECT_EQ(occurrences(*after, c.row_key), c.rows_after_change);
    EXPECT_EQ(other.call("settings_get", {{"key", "other"}}).value, "served");
  }
}

TEST(LoopbackLongAnswer, CallsAreServedWhileABackupIsMade) {
  testing::HeadlessApp app;
  seed(app, "INSERT INTO sync_outbox (event_uuid, event_type, payload, created_at) "
            "SELECT printf('e%06d', x), 'lot.updated', '{\"note\":\"' || hex(randomblob(200)) || '\"}', x");
  testing::IpcClient page(app.port(), app.token());
  testing::IpcClient other(app.port(), app.token());

  const json backup = {{"id", 1}, {"cmd", "db_backup_create"}, {"args", {{"reason", "manual"}, {"actor", "Ana"}, {"note", nullptr}}}};
  EXPECT_FALSE(page.send_text(backup.dump(), 1, 0ms));
  EXPECT_FALSE(page.send_text(R"({"id":2,"cmd":"settings_set","args":{"key":"during","value":"backup"}})", 2, 0ms));
  EXPECT_FALSE(page.send_text(R"({"id":3,"cmd":"settings_all","args":{}})", 3, 0ms));
  // Both pages are answered, writes included, while the whole store is being copied.
  auto written = other.call("settings_set", {{"key", "other"}, {"value", "served"}}, 60s);
  EXPECT_TRUE(written.ok) << written.value;

  std::vector<int> order;
  while (order.size() < 3) {
    auto text = page.next_text(120s);
    ASSERT_TRUE(text) << "not every answer came";
    const auto head = opening(*text);
    for (int id : {1, 2, 3}) {
      if (head.starts_with(R"({"id":)" + std::to_string(id) + ",")) order.push_back(id);
    }
    if (head.starts_with(R"({"id":1,)")) EXPECT_TRUE(head.starts_with(R"({"id":1,"ok":{)")) << head;
  }
  EXPECT_EQ(order, (std::vector<int>{2, 3, 1})) << "the page's calls waited for the backup";
  auto listed = page.call("db_backups_list", json::object(), 60s);
  ASSERT_TRUE(listed.ok) << listed.value;
  ASSERT_EQ(listed.value.size(), 1u);
  EXPECT_FALSE(listed.value[0].contains("unusable") && !listed.value[0]["unusable"].is_null()) << listed.value;
}

}  // namespace
}  // namespace quillmor
