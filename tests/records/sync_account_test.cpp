#include <gtest/gtest.h>

#include <string>

#include "db/database.hpp"
#include "db/statement.hpp"
#include "support/records_harness.hpp"

namespace quillmor::testing {
namespace {

Json use_account(RecordsHarness& h, const std::string& account) {
  return h.ok("inventory_outbox_use_account", {{"account", account}});
}

// One account's catalogue as the screens and the pull write it: a pulled bean 1001, a lot 1002
// and a local supplier with its event.
void alpha_records(RecordsHarness& h) {
  h.ok("inventory_upsert_beans", {{"rows", Json::parse(R"([{"id":1001,"data":"{\"name\":\"Alpha bean\"}","created_at":1,"updated_at":1}])")}});
  h.ok("inventory_upsert_dry_inventory", {{"rows", Json::parse(R"([{"id":1002,"data":"{\"weight_balance\":50000}","created_at":1,"updated_at":1}])")}});
  h.ok("inventory_suppliers_create_local", {{"supplierData", R"({"name":"Alpha supplier"})"}, {"outboxPayload", R"({"name":"Alpha supplier"})"}});
}

std::vector<std::string> pending_accounts(RecordsHarness& h) {
  std::vector<std::string> accounts;
  for (const auto& event : h.ok("inventory_outbox_pending")) {
    accounts.push_back(event["account"].is_null() ? "<none>" : event["account"].get<std::string>());
  }
  return accounts;
}

TEST(SyncAccount, EachAccountKeepsItsOwnRecordsAndEvents) {
  RecordsHarness h;
  // Made before any account was connected: the first account takes them on.
  h.ok("inventory_outbox_enqueue_generic", {{"eventType", "cupping.upsert"}, {"payloadJson", "{}"}});
  EXPECT_EQ(pending_accounts(h), (std::vector<std::string>{"<none>"}));
  EXPECT_EQ(use_account(h, "cloud.example|Alpha"), Json::parse(R"({"previous":null,"switched":false})"));
  alpha_records(h);
  EXPECT_EQ(pending_accounts(h), (std::vector<std::string>{"cloud.example|Alpha", "cloud.example|Alpha"}));

  // Another account whose ids also start at 1000: Alpha's rows leave the tables, none is overwritten.
  EXPECT_EQ(use_account(h, "cloud.example|Beta"), Json::parse(R"({"previous":"cloud.example|Alpha","switched":true})"));
  EXPECT_EQ(h.ok("inventory_beans_list").size(), 0u);
  EXPECT_EQ(h.ok("inventory_suppliers_list").size(), 0u);
  EXPECT_FALSE(h.ok("inventory_has_local_data").get<bool>()) << "Alpha's events are not Beta's local data";
  h.ok("inventory_upsert_beans", {{"rows", Json::parse(R"([{"id":1001,"data":"{\"name\":\"Beta bean\"}","created_at":2,"updated_at":2}])")}});
  h.ok("inventory_outbox_enqueue_generic", {{"eventType", "coffee_profile.upsert"}, {"payloadJson", "{}"}});
  // A clean overwrite under Beta takes Beta's events and rows only.
  h.ok("inventory_truncate_all");
  EXPECT_EQ(pending_accounts(h), (std::vector<std::string>{"cloud.example|Alpha", "cloud.example|Alpha"}));
  h.ok("inventory_upsert_beans", {{"rows", Json::parse(R"([{"id":1001,"data":"{\"name\":\"Beta bean\"}","created_at":2,"updated_at":2}])")}});

  // Back on Alpha: its rows come back whole, Beta's wait in turn.
  EXPECT_TRUE(use_account(h, "cloud.example|Alpha")["switched"].get<bool>());
  auto beans = h.ok("inventory_beans_list");
  ASSERT_EQ(beans.size(), 1u);
  EXPECT_EQ(beans[0]["id"], 1001);
  EXPECT_EQ(beans[0]["data"], R"({"name":"Alpha bean"})");
  EXPECT_EQ(beans[0]["sync_status"], "synced");
  auto lots = h.ok("inventory_dry_inventory_list");
  ASSERT_EQ(lots.size(), 1u);
  EXPECT_EQ(lots[0]["data"], R"({"weight_balance":50000})");
  auto suppliers = h.ok("inventory_suppliers_list");
  ASSERT_EQ(suppliers.size(), 1u);
  EXPECT_TRUE(suppliers[0]["id"].is_null());
  EXPECT_EQ(suppliers[0]["sync_status"], "pending_push");
  EXPECT_TRUE(h.ok("inventory_has_local_data").get<bool>());
  EXPECT_EQ(h.scalar("SELECT count(*) FROM parked_rows WHERE account = 'cloud.example|Beta'"), 1);
  EXPECT_EQ(use_account(h, "cloud.example|Alpha"), Json::parse(R"({"previous":"cloud.example|Alpha","switched":false})"));
  EXPECT_FALSE(h.call("inventory_outbox_use_account", {{"account", ""}}).ok);
}

TEST(SyncAccount, LocalSchedulesProfilesAndCuppingsTravelWithTheirAccount) {
  RecordsHarness h;
  use_account(h, "h|Alpha");
  h.exec("INSERT INTO schedules (local_uuid, local_num, dry_inventory_id, green_weight_kg, scheduled_date, created_at) "
         "VALUES ('s1', -1001, 1002, 6.5, '2026-12-16', 5)");
  h.exec("INSERT INTO coffee_profiles (local_uuid, id, name, is_active, created_at, updated_at) VALUES ('p1', 1000, 'Filter', 0, 1, 2)");
  use_account(h, "h|Beta");
  EXPECT_EQ(h.scalar("SELECT count(*) FROM schedules"), 0);
  EXPECT_EQ(h.scalar("SELECT count(*) FROM coffee_profiles"), 0);
  use_account(h, "h|Alpha");
  EXPECT_EQ(h.query("SELECT local_num, green_weight_kg, weight_state, roast_status FROM schedules"),
            Json::parse(R"([[-1001, 6.5, "pending", "planned"]])"));
  EXPECT_EQ(h.query("SELECT id, name, is_active FROM coffee_profiles"), Json::parse(R"([[1000, "Filter", 0]])"));
}

TEST(SyncAccount, TeamAndPlannerSettingsTravelWithTheirAccount) {
  RecordsHarness h;
  const auto settings = [&] { return h.query("SELECT key, value FROM settings WHERE key NOT LIKE '\\_%' ESCAPE '\\' ORDER BY key"); };
  h.exec("INSERT INTO settings (key, value) VALUES ('team.v2', '[{\"name\":\"Ana\"}]'), "
         "('team.outbox.v1', '[{\"didadir_event_uuid\":\"i-1\"}]'), ('roastPlannerSettings', '{\"cooldown_minutes\":7}'), "
         "('roastPlannerSettings.dirty', 'true'), ('theme', 'dark')");
  use_account(h, "h|Alpha");
  const Json alpha = settings();
  ASSERT_EQ(alpha.size(), 5u);

  // Beta starts with no team and the planner's defaults; the machine's own settings stay.
  use_account(h, "h|Beta");
  EXPECT_EQ(settings(), Json::parse(R"([["theme", "dark"]])"));
  h.exec("INSERT INTO settings (key, value) VALUES ('team.v2', '[{\"name\":\"Ben\"}]')");

  use_account(h, "h|Alpha");
  EXPECT_EQ(settings(), alpha);
  use_account(h, "h|Beta");
  EXPECT_EQ(settings(), Json::parse(R"([["team.v2", "[{\"name\":\"Ben\"}]"], ["theme", "dark"]])"));
}

// Keys once were the host as typed and the tenant's display name. The account keyed on what stays
// the same takes over every old key of its own (the host in any letter case, the same name), in
// the events, the parked rows and the account in use; an old key of another tenant stays its own.
TEST(SyncAccount, AnAccountTakesOverItsOldKeys) {
  RecordsHarness h;
  use_account(h, "Cloud.Example|Alpha");
  alpha_records(h);
  use_account(h, "cloud.example|Beta");
  h.ok("inventory_outbox_enqueue_generic", {{"eventType", "cupping.upsert"}, {"payloadJson", "{}"}});
  use_account(h, "CLOUD.example|Alpha");
  h.ok("inventory_outbox_enqueue_generic", {{"eventType", "coffee_profile.upsert"}, {"payloadJson", "{}"}});

  const Json alpha_alias = Json::parse(R"([{"host":"cloud.example","name":"Alpha"}])");
  auto answer = h.ok("inventory_outbox_use_account", {{"account", "cloud.example#7"}, {"aliases", alpha_alias}});
  EXPECT_FALSE(answer["switched"].get<bool>()) << "the account in use was Alpha under an old key";
  EXPECT_EQ(pending_accounts(h), (std::vector<std::string>{"cloud.example#7", "cloud.example|Beta", "cloud.example#7"}));
  EXPECT_EQ(h.scalar("SELECT count(*) FROM parked_rows"), 0) << "Alpha's rows parked under the first spelling of its host are back";
  EXPECT_EQ(h.ok("inventory_suppliers_list").size(), 1u);
  EXPECT_EQ(h.ok("inventory_beans_list").size(), 1u);
  EXPECT_EQ(h.scalar("SELECT count(*) FROM parked_rows WHERE account = 'cloud.example|Beta'"), 0);

  // A page that works for another account than the one in use never switches the tables back.
  auto refused = h.ok("inventory_outbox_use_account", {{"account", "cloud.example#8"}, {"take", false}});
  EXPECT_EQ(refused, Json::parse(R"({"previous":"cloud.example#7","switched":false,"refused":true})"));
  EXPECT_EQ(h.scalar("SELECT count(*) FROM parked_rows WHERE account = 'cloud.example#8'"), 0);
  EXPECT_FALSE(h.call("inventory_outbox_use_account", {{"account", "x#1"}, {"aliases", Json::parse(R"([{"host":1}])")}}).ok);
}

}  // namespace
}  // namespace quillmor::testing
