/*
 * Runs the cupping commands against a database held by RecordsHarness and compares answers, stored
 * rows and queued events. Cloud rows are matched by cloud id and replace the synced fields, while
 * the local ids, the schedule link and the creation time survive. A local cupping is stored as
 * given together with an outbox event, and completing that event gives it the cloud id by which
 * later upserts find it.
 */
#include <gtest/gtest.h>

#include "support/records_harness.hpp"

namespace quillmor::testing {
namespace {

// The date is taken as Json so that a test can pass null for a cupping without a date.
Json cloud_cupping(std::int64_t id, const Json& date) {
  return Json{{"id", id}, {"cupping_date", date}, {"created_at", 10}, {"updated_at", 20}};
}

TEST(Cuppings, ListsNewestDateFirstThenHighestCloudId) {
  RecordsHarness h;
  EXPECT_EQ(h.ok("cuppings_list"), Json::array());
  h.ok("cuppings_upsert", {{"rows", {cloud_cupping(1, "2026-12-01"), cloud_cupping(5, "2026-12-01"),
                                     cloud_cupping(3, "2026-12-10"), cloud_cupping(4, nullptr),
                                     Json{{"id", 6}, {"created_at", 1}, {"updated_at", 1}, {"deleted_at", 2}}}}});
  h.ok("cuppings_create_local", {{"input", {{"cupping_date", "2026-12-01"}, {"notes", "mine"}}}, {"outboxPayload", "p"}});
  auto list = h.ok("cuppings_list");
  std::vector<Json> ids;
  for (const auto& c : list) ids.push_back(c["id"]);
  // The newest date puts 3 first. The three rows of 2026-12-01 follow by falling cloud id, 5 then
  // 1, with the local row after them because it has no id. Row 4 has no date and comes last, and
  // row 6 is missing because it is deleted.
  EXPECT_EQ(ids, (std::vector<Json>{3, 5, 1, nullptr, 4}));
}

TEST(Cuppings, CloudRowsAreStoredAndMatchedByCloudId) {
  RecordsHarness h;
  EXPECT_TRUE(h.ok("cuppings_upsert", {{"rows", Json::array()}}).is_null());
  Json row = cloud_cupping(12, "2026-12-14");
  row["flavor"] = 8;
  row["total_score"] = 84.25;
  row["defect_taints"] = 1;
  row["flavor_descriptors"] = {"cocoa", "plum"};
  row["brew_method"] = "cupping";
  h.ok("cuppings_upsert", {{"rows", {row}}});
  // Cloud rows hold none of these three columns. The values set here must still be there after the
  // upserts below.
  h.exec("UPDATE cuppings SET local_uuid = 'lu', didadir_event_uuid = 'ev', schedule_local_uuid = 'sched'");
  auto answer = h.call("cuppings_list");
  // Scores are returned as reals, so 8 becomes 8.0, but the defect count stays an integer. The
  // descriptor array is returned as a string holding JSON.
  EXPECT_EQ(answer.raw,
            R"([{"local_uuid":"lu","id":12,"didadir_event_uuid":"ev","roast_schedule_id":null,)"
            R"("schedule_local_uuid":"sched","bean_id":null,"cupper_user_id":null,"coffee_name_snapshot":null,)"
            R"("cupper_name_snapshot":null,"roast_label_snapshot":null,"cupping_date":"2026-12-14",)"
            R"("brew_method":"cupping","fragrance_aroma":null,"flavor":8.0,"aftertaste":null,"acidity":null,)"
            R"("body":null,"balance":null,"uniformity":null,"clean_cup":null,"sweetness":null,"overall":null,)"
            R"("total_score":84.25,"defect_taints":1,"defect_faults":null,"notes":null,)"
            R"("flavor_descriptors":"[\"cocoa\",\"plum\"]","sync_status":"synced","created_at":10,"updated_at":20,)"
            R"("deleted_at":null}])");

  Json again = cloud_cupping(12, "2026-12-15");
  again["flavor_descriptors"] = "single";
  again["created_at"] = 999;
  // Both rows have id 12, and the second replaces the first completely: it names no date or
  // descriptors, so those become null instead of keeping the earlier values. The creation time
  // stays 10, although the batch sends 999 and 1.
  h.ok("cuppings_upsert", {{"rows", {again, Json{{"id", 12}, {"created_at", 1}, {"updated_at", 50}, {"notes", "n"}}}}});
  EXPECT_EQ(h.query("SELECT local_uuid, didadir_event_uuid, schedule_local_uuid, cupping_date, flavor_descriptors, "
                    "notes, created_at, updated_at FROM cuppings"),
            Json::parse(R"([["lu", "ev", "sched", null, null, "n", 10, 50]])"));
  // This row's updated_at is 20, below the stored 50, and it is still applied: the upsert does not
  // compare times. A plain string is stored as JSON text, which adds the quotes.
  h.ok("cuppings_upsert", {{"rows", {again}}});
  EXPECT_EQ(h.scalar("SELECT flavor_descriptors FROM cuppings"), "\"single\"");
}

TEST(Cuppings, ReadersRefuseMalformedInput) {
  RecordsHarness h;
  struct Case {
    const char* command;
    const char* key;
    Json value;
    std::string message;
  };
  // An id of 12.0 is refused because it is written as a floating point number, even though its
  // value is whole. Local descriptors must be a string, while cloud rows may send an array.
  const Case cases[] = {
      {"cuppings_upsert", "rows", Json::array({Json{{"id", 12.0}, {"created_at", 1}, {"updated_at", 1}}}),
       "invalid type: floating point `12.0`, expected i64"},
      {"cuppings_upsert", "rows", Json::array({Json{{"created_at", 1}, {"updated_at", 1}}}), "missing field `id`"},
      {"cuppings_upsert", "rows", Json::array({Json::array({1, 2, 3})}),
       "invalid length 3, expected struct CloudCuppingRow with 27 elements"},
      {"cuppings_upsert", "rows", Json::array({nullptr}), "invalid type: null, expected struct CloudCuppingRow"},
      {"cuppings_create_local", "input", Json{{"flavor_descriptors", Json::array({"a"})}},
       "invalid type: sequence, expected a string"},
      {"cuppings_create_local", "input", Json{{"defect_faults", 1.5}},
       "invalid type: floating point `1.5`, expected i64"},
      {"cuppings_create_local", "input", Json::array({nullptr}),
       "invalid length 1, expected struct LocalCupping with 24 elements"},
      {"cuppings_create_local", "input", Json("x"), "invalid type: string \"x\", expected struct LocalCupping"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    Json args{{c.key, c.value}, {"outboxPayload", "p"}};
    EXPECT_EQ(h.err(c.command, args), std::string("invalid args `") + c.key + "` for command `" + c.command + "`: " +
                                          c.message);
  }
  // A refused local cupping must leave no queued event either, or the sync would push a record
  // that does not exist here.
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM cuppings"), 0);
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM sync_outbox"), 0);
}

TEST(Cuppings, LocalCuppingIsStoredAsGivenAndSyncsToOneRow) {
  RecordsHarness h;
  // An empty object is valid input: the fields of a local cupping are optional, and those left out
  // are stored as null.
  auto empty = h.ok("cuppings_create_local", {{"input", Json::object()}, {"outboxPayload", "not json"}});
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM cuppings WHERE coffee_name_snapshot IS NULL AND total_score IS NULL AND "
                     "flavor_descriptors IS NULL AND sync_status = 'pending_push' AND id IS NULL"),
            1);
  EXPECT_EQ(h.query("SELECT event_type, payload, local_uuid FROM sync_outbox"),
            Json::array({Json::array({"cupping.upsert", "not json", empty["local_uuid"]})}));

  // The descriptors are already JSON text here and are stored unchanged. Encoding them again, as
  // is done for cloud rows, would add a second layer of quotes.
  auto mine = h.ok("cuppings_create_local",
                   {{"input", {{"schedule_local_uuid", "s1"}, {"total_score", 80}, {"flavor_descriptors", R"(["x"])"}}},
                    {"outboxPayload", "p"}});
  // The first cupping is still in the table, so the row is picked by the local uuid that the
  // create command returned.
  EXPECT_EQ(h.query("SELECT schedule_local_uuid, total_score, flavor_descriptors, didadir_event_uuid FROM cuppings "
                    "WHERE local_uuid = '" + mine["local_uuid"].get<std::string>() + "'"),
            Json::array({Json::array({"s1", 80.0, R"(["x"])", mine["didadir_event_uuid"]})}));
  // The completion must come before the upsert, as it gives the local row id 42. The pulled row
  // then updates that row, and the schedule link s1 stays although the cloud row does not carry
  // it.
  h.ok("inventory_outbox_complete", {{"eventUuid", mine["didadir_event_uuid"]}, {"cloudId", 42}, {"resultJson", "{}"}});
  h.ok("cuppings_upsert", {{"rows", {cloud_cupping(42, "2026-12-14")}}});
  EXPECT_EQ(h.query("SELECT local_uuid, didadir_event_uuid, schedule_local_uuid, sync_status FROM cuppings WHERE id = 42"),
            Json::array({Json::array({mine["local_uuid"], mine["didadir_event_uuid"], "s1", "synced"})}));
  // One row is the empty cupping and the other the synced one; a third would mean that the pull
  // had added a duplicate.
  EXPECT_EQ(h.ok("cuppings_list").size(), 2u);
}

}  // namespace
}  // namespace quillmor::testing
