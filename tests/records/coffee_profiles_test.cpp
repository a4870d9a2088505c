/*
 * Drives the coffee profile commands through RecordsHarness and checks both their answers and the
 * rows they leave in the database. Cloud rows arrive through the upsert command and are matched by
 * cloud id; local profiles start without one and queue an outbox event in sync_outbox. Completing
 * that event gives the local row its cloud id, which lets later pulls update it. The tests follow
 * this path in both orders, pull after completion and pull before it, and also check input that
 * must be refused without writing anything.
 */
#include <gtest/gtest.h>

#include "support/records_harness.hpp"

namespace quillmor::testing {
namespace {

// A row with just an id, a name and the two times. The fixed 10 and 20 are what later checks
// compare against.
Json cloud_profile(std::int64_t id, const std::string& name) {
  return Json{{"id", id}, {"name", name}, {"created_at", 10}, {"updated_at", 20}};
}

TEST(CoffeeProfiles, ListsLiveProfilesByNameWithoutCase) {
  RecordsHarness h;
  EXPECT_EQ(h.ok("coffee_profiles_list"), Json::array());
  h.ok("coffee_profiles_upsert", {{"rows", {cloud_profile(1, "beta"), cloud_profile(2, "Alpha"),
                                            cloud_profile(3, "alpha 2"), cloud_profile(4, "gone")}}});
  // The deletion arrives as another upsert of id 4 with deleted_at set, and the list must then
  // leave that row out.
  h.ok("coffee_profiles_upsert",
       {{"rows", {Json{{"id", 4}, {"name", "gone"}, {"created_at", 1}, {"updated_at", 30}, {"deleted_at", 31}}}}});
  auto list = h.ok("coffee_profiles_list");
  std::vector<std::string> names;
  for (const auto& p : list) names.push_back(p["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha 2", "beta"}));
}

TEST(CoffeeProfiles, CloudRowsAreStoredAndMatchedByCloudId) {
  RecordsHarness h;
  // An empty batch is accepted and answers null, whereas listing an empty table answers an empty
  // array.
  EXPECT_TRUE(h.ok("coffee_profiles_upsert", {{"rows", Json::array()}}).is_null());
  Json full{{"id", 7},
            {"name", "House"},
            {"description", "d"},
            {"is_active", false},
            {"default_green_weight", 12},
            {"target_charge_temperature", 200.5},
            {"target_development_time_seconds", 90},
            {"target_agtron_whole", 55},
            {"compatible_roaster_ids", {3, 1}},
            {"curve_points", {{"samples", Json::array()}, {"events", {1}}}},
            {"machine_settings", "text"},
            {"created_at", 10},
            {"updated_at", 20}};
  h.ok("coffee_profiles_upsert", {{"rows", {full}}});
  // The cloud row carries neither of these ids. Setting them by hand gives the exact text
  // comparison known values and lets the next upsert show that it keeps them.
  h.exec("UPDATE coffee_profiles SET didadir_event_uuid = 'ev', local_uuid = 'lu'");
  auto answer = h.call("coffee_profiles_list");
  // The raw text is compared, so field order and number format count too: the weight 12 comes back
  // as 12.0, while the whole-number targets stay integers. Structured values are returned as
  // strings of JSON, with the text "text" gaining its own quotes and the keys of curve_points
  // sorted. Fields that the row did not give appear as null.
  EXPECT_EQ(answer.raw,
            R"([{"local_uuid":"lu","id":7,"didadir_event_uuid":"ev","name":"House","description":"d",)"
            R"("is_active":false,"default_green_weight":12.0,"target_charge_temperature":200.5,)"
            R"("target_drop_temperature":null,"target_development_time_seconds":90,)"
            R"("target_first_crack_time_seconds":null,"target_loss_percent":null,"target_agtron_whole":55,)"
            R"("target_agtron_ground":null,"compatible_roaster_ids":"[3,1]",)"
            R"("curve_points":"{\"events\":[1],\"samples\":[]}","machine_settings":"\"text\"",)"
            R"("sync_status":"synced","created_at":10,"updated_at":20,"deleted_at":null}])");

  // The same id twice: both update the one row, keeping its identity and creation time.
  h.ok("coffee_profiles_upsert",
       {{"rows", {Json{{"id", 7}, {"name", "A"}, {"created_at", 99}, {"updated_at", 30}, {"curve_points", nullptr}},
                  Json::array({7, "B", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, 99, 40, nullptr})}}});
  // The last row of the batch wins, so the name is B and updated_at is 40, while created_at stays
  // 10 although both rows sent 99. That row gives its 18 fields by position, and its null for
  // is_active turns the stored false into 1 instead of leaving it alone.
  EXPECT_EQ(h.query("SELECT local_uuid, didadir_event_uuid, name, is_active, curve_points, created_at, updated_at "
                    "FROM coffee_profiles"),
            Json::parse(R"([["lu", "ev", "B", 1, null, 10, 40]])"));
}

TEST(CoffeeProfiles, ReadersRefuseMalformedInput) {
  RecordsHarness h;
  struct Case {
    const char* command;
    const char* key;
    Json value;
    std::string message;
  };
  Json base = cloud_profile(1, "n");
  // Copies a valid row and replaces one field, so a refusal can come only from that field.
  auto with = [&](const char* key, Json value) {
    Json row = base;
    row[key] = std::move(value);
    return row;
  };
  Json local_base{{"name", "n"}};
  auto local_with = [&](const char* key, Json value) {
    Json input = local_base;
    input[key] = std::move(value);
    return input;
  };
  // The JSON type decides, not the value: 600.0 is whole but still refused where an integer is
  // expected. A row given as an array needs exactly 18 elements, so both 2 and 19 fail, with
  // different messages. A local curve_points must already be a string, unlike the cloud field,
  // which takes any JSON structure used in the tests above.
  const Case cases[] = {
      {"coffee_profiles_upsert", "rows", Json::array({with("target_agtron_whole", 55.5)}),
       "invalid type: floating point `55.5`, expected i64"},
      {"coffee_profiles_upsert", "rows", Json::array({with("target_agtron_whole", 600.0)}),
       "invalid type: floating point `600.0`, expected i64"},
      {"coffee_profiles_upsert", "rows", Json::array({with("is_active", 1)}),
       "invalid type: integer `1`, expected a boolean"},
      {"coffee_profiles_upsert", "rows", Json::array({Json{{"id", 1}, {"created_at", 1}, {"updated_at", 1}}}),
       "missing field `name`"},
      {"coffee_profiles_upsert", "rows", Json::array({Json::array({1, "n"})}),
       "invalid length 2, expected struct CloudCoffeeProfileRow with 18 elements"},
      {"coffee_profiles_upsert", "rows", Json::array({Json::array({1, "n", nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                   nullptr, nullptr, 1, 1, nullptr, 5})}),
       "invalid length 19, expected fewer elements in array"},
      {"coffee_profiles_upsert", "rows", Json::array({"row"}),
       "invalid type: string \"row\", expected struct CloudCoffeeProfileRow"},
      {"coffee_profiles_create_local", "input", local_with("target_first_crack_time_seconds", "585"),
       "data did not match any variant of untagged enum NumOrNull"},
      {"coffee_profiles_create_local", "input", Json{{"description", "d"}}, "missing field `name`"},
      {"coffee_profiles_create_local", "input", local_with("curve_points", Json::array()),
       "invalid type: sequence, expected a string"},
      {"coffee_profiles_create_local", "input", Json::array({"n"}),
       "invalid length 1, expected struct LocalCoffeeProfile with 14 elements"},
      {"coffee_profiles_create_local", "input", Json(true),
       "invalid type: boolean `true`, expected struct LocalCoffeeProfile"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    Json args{{c.key, c.value}, {"outboxPayload", "p"}};
    // A valid row goes in front of the bad one. The count of 0 after the loop therefore shows that
    // the batch is refused as a whole, not from the bad row onwards.
    if (std::string(c.key) == "rows") args["rows"].insert(args["rows"].begin(), cloud_profile(99, "first"));
    EXPECT_EQ(h.err(c.command, args), std::string("invalid args `") + c.key + "` for command `" + c.command + "`: " +
                                          c.message);
  }
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM coffee_profiles"), 0);
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM sync_outbox"), 0);
}

TEST(CoffeeProfiles, LocalProfileRoundsItsIntegerTargetsAndQueuesItsEvent) {
  struct Case {
    Json value;
    Json stored;
  };
  // Halves round away from zero. The case -0.5 to -1 pins this down, since rounding half to even
  // or taking the floor of x + 0.5 would both give 0. A value beyond the integer range is clamped,
  // so 1e30 becomes INT64_MAX, and null stays null.
  const Case cases[] = {{585.5, 586}, {584.4, 584}, {-0.5, -1}, {599.5, 600}, {1e30, INT64_MAX}, {nullptr, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    // A new harness for each case keeps one profile and one event in the tables, which the
    // unfiltered queries below depend on.
    RecordsHarness h;
    auto answer = h.ok("coffee_profiles_create_local",
                       {{"input", {{"name", "Mine"}, {"target_first_crack_time_seconds", c.value}, {"default_green_weight", 12}}},
                        {"outboxPayload", "{not json"}});
    EXPECT_EQ(h.scalar("SELECT target_first_crack_time_seconds FROM coffee_profiles"), c.stored);
    // The last column is a comparison, which SQLite returns as 1 when both times are equal.
    EXPECT_EQ(h.query("SELECT local_uuid, didadir_event_uuid, is_active, sync_status, id, default_green_weight, "
                      "created_at = updated_at FROM coffee_profiles"),
              Json::array({Json::array({answer["local_uuid"], answer["didadir_event_uuid"], 1, "pending_push", nullptr,
                                        12.0, 1})}));
    // The payload is not valid JSON and must come back unchanged, so it is stored without being
    // parsed. The event shares both ids with the profile row, which is how a completion can find
    // the row again.
    EXPECT_EQ(h.query("SELECT event_uuid, event_type, payload, local_uuid FROM sync_outbox"),
              Json::array({Json::array({answer["didadir_event_uuid"], "coffee_profile.upsert", "{not json",
                                        answer["local_uuid"]})}));
  }
}

TEST(CoffeeProfiles, CreatePushCompletePullLeavesOneRow) {
  RecordsHarness h;
  auto created = h.ok("coffee_profiles_create_local", {{"input", {{"name", "Mine"}}}, {"outboxPayload", "p"}});
  // Completion writes cloud id 42 to the local row. Without that step the upsert below would find
  // no match and add a second profile.
  h.ok("inventory_outbox_complete",
       {{"eventUuid", created["didadir_event_uuid"]}, {"cloudId", 42}, {"resultJson", R"({"id":42})"}});
  h.ok("coffee_profiles_upsert", {{"rows", {cloud_profile(42, "Mine (cloud)")}}});
  auto list = h.ok("coffee_profiles_list");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["local_uuid"], created["local_uuid"]);
  EXPECT_EQ(list[0]["didadir_event_uuid"], created["didadir_event_uuid"]);
  EXPECT_EQ(list[0]["sync_status"], "synced");
  EXPECT_EQ(list[0]["name"], "Mine (cloud)");

  // A pull that ran before the completion: the completion meets the pulled copy and keeps one row.
  auto second = h.ok("coffee_profiles_create_local", {{"input", {{"name", "Two"}}}, {"outboxPayload", "p"}});
  h.ok("coffee_profiles_upsert", {{"rows", {cloud_profile(43, "Two")}}});
  // The three rows are profile 42, the local "Two" still without a cloud id, and the pulled copy
  // with id 43.
  EXPECT_EQ(h.ok("coffee_profiles_list").size(), 3u);
  h.ok("inventory_outbox_complete", {{"eventUuid", second["didadir_event_uuid"]}, {"cloudId", 43}, {"resultJson", "{}"}});
  // The surviving row has the local uuid, so references to the local profile stay valid after the
  // merge.
  EXPECT_EQ(h.query("SELECT local_uuid, sync_status FROM coffee_profiles WHERE id = 43"),
            Json::array({Json::array({second["local_uuid"], "synced"})}));
  EXPECT_EQ(h.ok("coffee_profiles_list").size(), 2u);
}

}  // namespace
}  // namespace quillmor::testing
