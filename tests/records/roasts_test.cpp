#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "lib/call.hpp"
#include "support/records_harness.hpp"

namespace quillmor::testing {
namespace {

TEST(Roasts, DisplayColumnsAreTakenFromThePayloadWhenTheirTypeFits) {
  struct Case {
    const char* payload;
    const char* expected_columns;  // the 13 derived columns as a JSON array
  };
  const Case cases[] = {
      {R"({"didadir_event_uuid":"ev","roast_schedule_id":12,"meta":{"bean_name":"Bean","profile_name":"P",)"
       R"("machine_name":"M","operator_name":"O","batch_number":"B7"},"total_seconds":600,"green_weight_kg":5.5,)"
       R"("roasted_weight_kg":4.6,"weight_loss_pct":16.3,"started_at":"2026-12-14T08:00:00Z",)"
       R"("dropped_at":"2026-12-14T08:10:00Z","samples":[{"t":0,"bt":180}]})",
       R"(["ev",12,"Bean","P","M","O","B7",600.0,5.5,4.6,16.3,"2026-12-14T08:00:00Z","2026-12-14T08:10:00Z"])"},
      {"[]", R"([null,null,null,null,null,null,null,null,null,null,null,null,null])"},
      {R"({"started_at":5,"roast_schedule_id":12.0,"meta":{"bean_name":5}})",
       R"([null,null,null,null,null,null,null,null,null,null,null,null,null])"},
      {R"({"roast_schedule_id":9223372036854775808,"meta":null,"didadir_event_uuid":7})",
       R"([null,null,null,null,null,null,null,null,null,null,null,null,null])"},
      {R"({"roast_schedule_id":-3,"meta":"text","total_seconds":"600"})",
       R"([null,-3,null,null,null,null,null,null,null,null,null,null,null])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    RecordsHarness h;
    EXPECT_TRUE(h.ok("roasts_insert", {{"localUuid", "r1"}, {"payloadJson", c.payload}}).is_null());
    auto row = h.query(
        "SELECT didadir_event_uuid, roast_schedule_id, bean_name, profile_name, machine_name, operator_name, "
        "batch_number, total_seconds, green_weight_kg, roasted_weight_kg, weight_loss_pct, started_at, dropped_at "
        "FROM roasts");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0], Json::parse(c.expected_columns));
    EXPECT_EQ(h.scalar("SELECT payload FROM roasts"), c.payload);
  }
}

TEST(Roasts, InsertReplacesButKeepsTheFirstTimeAndRefusesBadPayloads) {
  RecordsHarness h;
  EXPECT_EQ(h.ok("roasts_list"), Json::array());
  EXPECT_TRUE(h.ok("roasts_get", {{"localUuid", "none"}}).is_null());

  const std::string first = R"({ "didadir_event_uuid" : "a", "meta": {"bean_name": "Old"} })";
  h.ok("roasts_insert", {{"localUuid", "r1"}, {"payloadJson", first}});
  h.exec("UPDATE roasts SET created_at = 1000");
  h.ok("roasts_insert", {{"localUuid", "r2"}, {"payloadJson", R"({"total_seconds": 12})"}});
  h.exec("UPDATE roasts SET created_at = 2000 WHERE local_uuid = 'r2'");
  h.ok("roasts_insert", {{"localUuid", "r1"}, {"payloadJson", R"({"didadir_event_uuid":"a","meta":{"bean_name":"New"}})"}});
  auto list = h.call("roasts_list");
  ASSERT_TRUE(list.ok);
  EXPECT_EQ(list.value.size(), 2u);
  EXPECT_EQ(list.value[0]["localUuid"], "r2");
  EXPECT_EQ(list.value[1]["beanName"], "New");
  EXPECT_EQ(list.value[1]["createdAt"], 1000);
  // Only the columns the history's rows are made of: the cloud's event uuid and the drop time are
  // no part of them.
  EXPECT_EQ(list.raw.find(R"([{"localUuid":"r2","roastScheduleId":null,"beanName":null,)"
                          R"("profileName":null,"machineName":null,"operatorName":null,"batchNumber":null,)"
                          R"("totalSeconds":12.0,"greenWeightKg":null,"roastedWeightKg":null,"weightLossPct":null,)"
                          R"("startedAt":null,"createdAt":2000,"scheduleLocalUuid":null})"),
            kAnswerHeadroom);  // after the answer's headroom

  // The local schedule a roast names travels to the list, and a replacement can drop it again.
  const std::string of_local = R"({"didadir_local_schedule_uuid":"5f0c7a2e-0000-4000-8000-000000000001"})";
  h.ok("roasts_insert", {{"localUuid", "r6"}, {"payloadJson", of_local}});
  auto with_schedule = h.call("roasts_list");
  EXPECT_EQ(with_schedule.value[0]["scheduleLocalUuid"], "5f0c7a2e-0000-4000-8000-000000000001");
  h.ok("roasts_insert", {{"localUuid", "r6"}, {"payloadJson", R"({"didadir_local_schedule_uuid":-1001})"}});
  EXPECT_TRUE(h.call("roasts_list").value[0]["scheduleLocalUuid"].is_null());
  h.exec("DELETE FROM roasts WHERE local_uuid = 'r6'");

  // Another roast carrying the same event uuid is refused whole.
  EXPECT_EQ(h.err("roasts_insert", {{"localUuid", "r3"}, {"payloadJson", R"({"didadir_event_uuid":"a"})"}}),
            "inserting roast");
  for (const char* bad : {"{", R"({"a":1} {"b":2})", ""}) {
    EXPECT_EQ(h.err("roasts_insert", {{"localUuid", "r4"}, {"payloadJson", bad}}), "parsing roast payload JSON") << bad;
  }
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM roasts"), 2);

  const std::string exact = "  {\"b\":1,   \"a\":[1.50, 2]}  ";
  h.ok("roasts_insert", {{"localUuid", "r5"}, {"payloadJson", exact}});
  auto detail = h.call("roasts_get", {{"localUuid", "r5"}});
  EXPECT_EQ(detail.value["payload"], exact);
  EXPECT_EQ(detail.raw.find(R"({"localUuid":"r5","didadirEventUuid":null,"roastScheduleId":null,"payload":)"), 0u);
  EXPECT_FALSE(detail.value.contains("beanName"));

  // A stored value of a kind its key cannot take fails the list with the database layer's words.
  h.exec("UPDATE roasts SET total_seconds = 'long' WHERE local_uuid = 'r2'");
  EXPECT_EQ(h.err("roasts_list"), "Invalid column type Text at index: 7, name: total_seconds");
}


// Every statement the listing runs on the read connection, as SQLite was given it.
int remember_statement(unsigned, void* context, void* statement, void*) {
  if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement))) {
    static_cast<std::vector<std::string>*>(context)->push_back(sql);
  }
  return 0;
}

TEST(Roasts, TheListingReadsAnIndexAndNeverTheRowsWithTheirPayloads) {
  RecordsHarness h;
  // A roast's payload is its whole curve, far larger than a database page.
  const std::string samples(100 * 1024, 'x');
  for (const char* id : {"r1", "r2"}) {
    h.ok("roasts_insert", {{"localUuid", id}, {"payloadJson", R"({"meta":{"bean_name":"Guji"},"curve":")" + samples + R"("})"}});
  }
  std::vector<std::string> statements;
  {
    // The reader goes back to those the database keeps, where the listing takes it up.
    auto reader = h.database().begin_read_snapshot();
    ASSERT_TRUE(reader.ok());
    sqlite3_trace_v2(reader->conn(), SQLITE_TRACE_STMT, remember_statement, &statements);
  }
  EXPECT_EQ(h.ok("roasts_list").size(), 2u);
  {
    auto reader = h.database().begin_read_snapshot();
    ASSERT_TRUE(reader.ok());
    sqlite3_trace_v2(reader->conn(), 0, nullptr, nullptr);
  }
  ASSERT_FALSE(statements.empty());
  for (const auto& sql : statements) {
    SCOPED_TRACE(sql);
    // Each step of the plan that reads the roasts must read an index that holds every column it
    // needs: the table's rows, and so the payloads in them, are never visited.
    for (const auto& step : h.query("EXPLAIN QUERY PLAN " + sql)) {
      const std::string detail = step.back().get<std::string>();
      if (detail.find("roasts") == std::string::npos) continue;
      EXPECT_NE(detail.find("COVERING INDEX"), std::string::npos) << detail;
    }
  }
}

}  // namespace
}  // namespace quillmor::testing
