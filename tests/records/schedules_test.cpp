/*
 * Exercises the schedule commands from creation to cancellation and checks each effect in the
 * tables. A create takes the next local number from settings, may reserve weight from one or more
 * lots, stores the row and queues an outbox event; the later commands find the schedule by that
 * number. Negative numbers belong to local schedules and positive ones are cloud ids, which
 * decides whether a local row changes and how the event names the schedule. Weights arrive in
 * kilograms, while lot balances and reservations are kept in grams.
 */
#include <gtest/gtest.h>

#include "support/records_harness.hpp"

namespace quillmor::testing {
namespace {

// Without a lot uuid the schedule reserves nothing, whatever its weight, so tests that are not
// about stock need no lot.
Json input(double kg, const Json& lot_uuid = nullptr) {
  return Json{{"dry_inventory_id", -3},   {"dry_inventory_local_uuid", lot_uuid},
              {"green_weight_kg", kg},    {"scheduled_date", "2026-12-14"},
              {"scheduled_time", "07:30"}, {"bean_name_snapshot", "Finca"},
              {"batch_number", "B-1"}};
}

// The uuid is the same on each call, so a test can hold one such lot at a time. The data is stored
// as the exact text given, which lets later checks tell an untouched balance from a rewritten one.
std::string insert_lot(RecordsHarness& h, const std::string& data) {
  h.exec("INSERT INTO dry_inventory (local_uuid, data, created_at, updated_at) VALUES ('lot', '" + data + "', 1, 1)");
  return "lot";
}

// For creates that must succeed; a test that expects a refusal calls the command through err
// instead.
Json create(RecordsHarness& h, const Json& in, const std::string& payload = "create-payload") {
  return h.ok("schedules_create_local", {{"input", in}, {"outboxPayload", payload}});
}

TEST(Schedules, LocalNumbersCountDownAndStaySpent) {
  RecordsHarness h;
  auto first = create(h, input(0));
  EXPECT_EQ(first["schedule"]["local_num"], -1001);
  // The setting holds the last number handed out, stored as text, not the next one to use.
  EXPECT_EQ(h.scalar("SELECT value FROM settings WHERE key = '_local_num_seq'"), "-1001");
  EXPECT_EQ(create(h, input(0))["schedule"]["local_num"], -1002);

  // A row already holding the next number: the create fails, the number stays spent.
  h.exec("INSERT INTO schedules (local_uuid, local_num, dry_inventory_id, green_weight_kg, scheduled_date, created_at) "
         "VALUES ('squatter', -1003, 1, 1.0, '2026-01-01', 1)");
  // The insert collides with the planted row at -1003, but the counter is not rolled back with it.
  // Were it rolled back, each later create would draw -1003 again and fail the same way.
  EXPECT_EQ(h.err("schedules_create_local", {{"input", input(0)}, {"outboxPayload", "p"}}), "inserting local schedule");
  EXPECT_EQ(h.scalar("SELECT value FROM settings WHERE key = '_local_num_seq'"), "-1003");
  // Two events for the two successful creates: the failed one queued nothing.
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM sync_outbox"), 2);
  EXPECT_EQ(create(h, input(0))["schedule"]["local_num"], -1004);

  h.exec("DELETE FROM settings WHERE key = '_local_num_seq'");
  // The rows go together with the counter, since numbering starts over at -1001 and would
  // otherwise run into the first schedule.
  h.exec("DELETE FROM schedules");
  EXPECT_EQ(create(h, input(0))["schedule"]["local_num"], -1001);
  // A counter that is not a number behaves as 0, so the next number is 0 - 1 = -1.
  h.exec("UPDATE settings SET value = 'abc' WHERE key = '_local_num_seq'");
  EXPECT_EQ(create(h, input(0))["schedule"]["local_num"], -1);
}

TEST(Schedules, CreateAnswersTheRowAsStoredAndQueuesItsEvent) {
  RecordsHarness h;
  // The outbox payload is opaque text to this command, so even broken JSON is accepted and must
  // reach the event unchanged.
  auto answer = h.call("schedules_create_local", {{"input", input(2.5)}, {"outboxPayload", "{not json"}});
  ASSERT_TRUE(answer.ok) << answer.error;
  const auto& row = answer.value["schedule"];
  // The answer and the list must give the same row in full, including the defaults the input never
  // mentioned.
  EXPECT_EQ(h.ok("schedules_list_unsynced"), Json::array({row}));
  EXPECT_EQ(row["green_weight_kg"], 2.5);
  EXPECT_EQ(row["roast_status"], "planned");
  EXPECT_EQ(row["weight_state"], "pending");
  EXPECT_EQ(row["sync_status"], "pending_push");
  EXPECT_TRUE(row["roaster_id"].is_null());
  EXPECT_EQ(row["didadir_event_uuid"], answer.value["event_uuid"]);
  // Parsed JSON does not show key order, so the raw text is checked as well: schedule comes first
  // and its row opens with local_uuid.
  EXPECT_EQ(answer.raw.find(R"({"schedule":{"local_uuid":)"), 0u);
  EXPECT_NE(answer.raw.find(R"("batch_number":"B-1","sync_status":"pending_push","weight_state":"pending",)"
                            R"("actual_green_kg":null,"roast_status":"planned","actual_roasted_kg":null,"created_at":)"),
            std::string::npos);
  EXPECT_EQ(h.query("SELECT event_uuid, event_type, payload, local_uuid FROM sync_outbox"),
            Json::array({Json::array({answer.value["event_uuid"], "schedule.create", "{not json", row["local_uuid"]})}));

  EXPECT_EQ(h.err("schedules_create_local", {{"input", Json{{"dry_inventory_id", 1}, {"green_weight_kg", 1}}},
                                            {"outboxPayload", "p"}}),
            "invalid args `input` for command `schedules_create_local`: missing field `scheduled_date`");
  // The input may also come as an array with fields by position, and then the length is checked: 4
  // elements where 13 are expected.
  EXPECT_EQ(h.err("schedules_create_local", {{"input", Json::array({1, nullptr, nullptr, 1.0})}, {"outboxPayload", "p"}}),
            "invalid args `input` for command `schedules_create_local`: invalid length 4, expected struct "
            "CreateLocalScheduleInput with 13 elements");
}

TEST(Schedules, ReservationTakesWhatTheLotHasAndCancelGivesExactlyThatBack) {
  struct Case {
    // The lot's data as stored. Together with kg and lot_uuid it decides whether anything is
    // reserved and how much.
    const char* lot;
    double kg;
    Json lot_uuid;
    const char* reserved_weight;  // null: no reservation row
    // Compared as exact text. A balance that was written becomes a real, so 5000 comes back as
    // 5000.0, while a lot that was never touched keeps 3000 without a fraction.
    const char* after_create;
    const char* after_cancel;
  };
  // In the first case 1.2345 kg is 1234.5 g, leaving 5000 - 1234.5 = 3765.5. In the second, 2 kg
  // asks for 2000 g but the lot has 500, so 500 is reserved and exactly 500 returns. A balance
  // stored as text is read as a number. Zero or negative weight, an empty uuid and a null uuid all
  // reserve nothing.
  const Case cases[] = {
      {R"({"weight_balance":5000})", 1.2345, "lot", "1234.5", R"({"weight_balance":3765.5})",
       R"({"weight_balance":5000.0})"},
      {R"({"weight_balance":500})", 2, "lot", "500", R"({"weight_balance":0.0})", R"({"weight_balance":500.0})"},
      {R"({"weight_balance":"3000"})", 1, "lot", "1000", R"({"weight_balance":2000.0})",
       R"({"weight_balance":3000.0})"},
      {R"({"weight_balance":3000})", 0, "lot", nullptr, R"({"weight_balance":3000})", R"({"weight_balance":3000})"},
      {R"({"weight_balance":3000})", -1, "lot", nullptr, R"({"weight_balance":3000})", R"({"weight_balance":3000})"},
      {R"({"weight_balance":3000})", 1, "", nullptr, R"({"weight_balance":3000})", R"({"weight_balance":3000})"},
      {R"({"weight_balance":3000})", 1, nullptr, nullptr, R"({"weight_balance":3000})", R"({"weight_balance":3000})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lot) + " " + std::to_string(c.kg));
    RecordsHarness h;
    insert_lot(h, c.lot);
    auto schedule = create(h, input(c.kg, c.lot_uuid))["schedule"];
    EXPECT_EQ(h.scalar("SELECT data FROM dry_inventory"), c.after_create);
    const std::string uuid = schedule["local_uuid"];
    if (c.reserved_weight) {
      // The reservation records the weight actually taken, not the weight asked for; the cancel
      // relies on it to give back the right amount.
      EXPECT_EQ(h.scalar("SELECT data FROM inventory_transactions"),
                std::string(R"({"type":"roast_scheduled","didadir_local_dry_inventory_uuid":"lot","schedule_local_uuid":")") +
                    uuid + R"(","weight":)" + c.reserved_weight + "}");
    } else {
      EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM inventory_transactions"), 0);
    }
    const std::int64_t n = schedule["local_num"];
    // Twice: the second cancel refunds nothing more but still marks and queues.
    h.ok("schedules_cancel_release_local", {{"scheduleLocalNum", n}});
    // The first cancel leaves a release record, and that record is what limits the refund to one.
    // The status mark and the event do not depend on it, so two cancel events are queued.
    h.ok("schedules_cancel_release_local", {{"scheduleLocalNum", n}});
    EXPECT_EQ(h.scalar("SELECT data FROM dry_inventory"), c.after_cancel);
    EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM inventory_transactions WHERE data LIKE '%roast_unscheduled%'"),
              c.reserved_weight ? 1 : 0);
    EXPECT_EQ(h.scalar("SELECT roast_status FROM schedules"), "cancelled");
    // The schedule has no cloud id yet, so both events name it by its local uuid.
    EXPECT_EQ(h.query("SELECT payload, local_uuid FROM sync_outbox WHERE event_type = 'schedule.cancel'"),
              Json::array({Json::array({R"({"didadir_local_schedule_uuid":")" + uuid + "\"}", uuid}),
                           Json::array({R"({"didadir_local_schedule_uuid":")" + uuid + "\"}", uuid})}));
    // The filtered count has to equal the total, which also holds for the cases with no
    // transactions.
    EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM inventory_transactions WHERE sync_status = 'local_only' AND id IS NULL "
                       "AND didadir_event_uuid IS NULL"),
              h.scalar("SELECT COUNT(*) FROM inventory_transactions"));
  }
}

TEST(Schedules, ReservationOnAMissingLotWritesNothing) {
  RecordsHarness h;
  // The missing lot fails the whole create: no schedule, no event and no transaction remain.
  EXPECT_EQ(h.err("schedules_create_local", {{"input", input(1, "nowhere")}, {"outboxPayload", "p"}}), "Lot not found");
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM schedules"), 0);
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM sync_outbox"), 0);
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM inventory_transactions"), 0);
  // The refused create had already drawn -1001, and that number stays spent, so the next one is
  // -1002.
  EXPECT_EQ(create(h, input(0))["schedule"]["local_num"], -1002);
}

TEST(Schedules, CancelWhenTheLotIsGoneStillRecordsTheRelease) {
  RecordsHarness h;
  insert_lot(h, R"({"weight_balance":3000})");
  std::int64_t n = create(h, input(1, "lot"))["schedule"]["local_num"];
  h.exec("DELETE FROM dry_inventory");
  // There is no balance to add to, yet the release is recorded, which settles the reservation for
  // good.
  h.ok("schedules_cancel_release_local", {{"scheduleLocalNum", n}});
  // A lot with the same uuid returns with a balance of 7. The second cancel finds the earlier
  // release and must not add the 1000 g to it.
  insert_lot(h, R"({"weight_balance":7})");
  h.ok("schedules_cancel_release_local", {{"scheduleLocalNum", n}});
  EXPECT_EQ(h.scalar("SELECT data FROM dry_inventory"), R"({"weight_balance":7})");
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM inventory_transactions WHERE data LIKE '%roast_unscheduled%'"), 1);
}

TEST(Schedules, EachAllocationReservesFromItsOwnLotAndCancelGivesEachBackOnce) {
  RecordsHarness h;
  h.exec(R"(INSERT INTO dry_inventory (local_uuid, data, created_at, updated_at) VALUES )"
         R"(('lot-a', '{"weight_balance":20000}', 1, 1), ('lot-b', '{"weight_balance":6000}', 1, 1))");
  // 8 kg takes lot-a from 20000 to 12000 and 4 kg takes lot-b from 6000 to 2000. The third entry
  // names no lot, so its 3 kg reserve nothing and only two transactions are written.
  const Json allocations = Json::array({Json{{"dry_inventory_local_uuid", "lot-a"}, {"weight_kg", 8}},
                                        Json{{"dry_inventory_local_uuid", "lot-b"}, {"weight_kg", 4}},
                                        Json{{"dry_inventory_local_uuid", ""}, {"weight_kg", 3}}});
  // The primary lot named in the input gives only its own share, not the whole 12 kg.
  auto created = h.ok("schedules_create_local",
                      {{"input", input(12, "lot-a")}, {"outboxPayload", "p"}, {"allocations", allocations}});
  const auto balances = [&h] {
    return h.query("SELECT local_uuid, data FROM dry_inventory ORDER BY local_uuid");
  };
  EXPECT_EQ(balances(), Json::parse(R"([["lot-a","{\"weight_balance\":12000.0}"],["lot-b","{\"weight_balance\":2000.0}"]])"));
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM inventory_transactions WHERE data LIKE '%roast_scheduled%'"), 2);

  const std::int64_t n = created["schedule"]["local_num"];
  h.ok("schedules_cancel_release_local", {{"scheduleLocalNum", n}});
  // The repeated cancel checks that the refund happens once for each lot, not just once for each
  // schedule.
  h.ok("schedules_cancel_release_local", {{"scheduleLocalNum", n}});
  EXPECT_EQ(balances(), Json::parse(R"([["lot-a","{\"weight_balance\":20000.0}"],["lot-b","{\"weight_balance\":6000.0}"]])"));
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM inventory_transactions WHERE data LIKE '%roast_unscheduled%'"), 2);

  // An allocation may carry an empty lot uuid, as above, but the key itself must be present.
  EXPECT_EQ(h.err("schedules_create_local", {{"input", input(1)}, {"outboxPayload", "p"},
                                            {"allocations", Json::array({Json{{"weight_kg", 1}}})}}),
            "invalid args `allocations` for command `schedules_create_local`: missing field `dry_inventory_local_uuid`");
}

TEST(Schedules, WeighingAndCancellingLocalAndCloudSchedules) {
  RecordsHarness h;
  auto schedule = create(h, input(1))["schedule"];
  const std::int64_t n = schedule["local_num"];
  const std::string uuid = schedule["local_uuid"];

  // 57 is positive and therefore a cloud schedule: the event carries schedule_id and no local
  // uuid, and the local row stays pending.
  h.ok("schedules_mark_weighed_local", {{"scheduleLocalNum", 57}, {"actualGreenKg", 8.1}});
  EXPECT_EQ(h.query("SELECT payload, local_uuid FROM sync_outbox WHERE event_type = 'schedule.weighed_out'"),
            Json::parse(R"([["{\"actual_green_kg\":8.1,\"schedule_id\":57}", null]])"));
  EXPECT_EQ(h.scalar("SELECT weight_state FROM schedules"), "pending");

  // The negative number finds the local row, which is updated along with the queued event. The
  // event names the local uuid because the cloud id is still unknown.
  h.ok("schedules_mark_weighed_local", {{"scheduleLocalNum", n}, {"actualGreenKg", 0.95}});
  EXPECT_EQ(h.query("SELECT weight_state, actual_green_kg FROM schedules"), Json::parse(R"([["weighed_out", 0.95]])"));
  EXPECT_EQ(h.scalar("SELECT payload FROM sync_outbox WHERE event_type = 'schedule.weighed_out' AND local_uuid = '" +
                     uuid + "'"),
            R"({"actual_green_kg":0.95,"didadir_local_schedule_uuid":")" + uuid + "\"}");

  // Once the cloud id is known, events name it.
  auto create_event = h.scalar("SELECT event_uuid FROM sync_outbox WHERE event_type = 'schedule.create'");
  // Completing the create event puts 812 on the schedule through the event's local_uuid. The row
  // then counts as synced and leaves the unsynced list.
  h.ok("inventory_outbox_complete", {{"eventUuid", create_event}, {"cloudId", 812}, {"resultJson", "{}"}});
  EXPECT_EQ(h.ok("schedules_list_unsynced"), Json::array());
  EXPECT_EQ(h.ok("schedules_find_cloud_id_by_local_uuid", {{"localUuid", uuid}}), 812);
  EXPECT_TRUE(h.ok("schedules_find_cloud_id_by_local_uuid", {{"localUuid", "nobody"}}).is_null());
  // The caller still uses the local number after the sync; the command looks up the row and writes
  // its cloud id into the event.
  h.ok("schedules_weigh_in_roasted_local", {{"scheduleLocalNum", n}, {"roastedWeightKg", 0.8}});
  EXPECT_EQ(h.query("SELECT roast_status, actual_roasted_kg FROM schedules"), Json::parse(R"([["completed", 0.8]])"));
  EXPECT_EQ(h.scalar("SELECT payload FROM sync_outbox WHERE event_type = 'schedule.weigh_in_roasted'"),
            R"({"roasted_weight_kg":0.8,"schedule_id":812})");
  h.ok("schedules_cancel_release_local", {{"scheduleLocalNum", 99}});
  EXPECT_EQ(h.query("SELECT payload, local_uuid FROM sync_outbox WHERE event_type = 'schedule.cancel'"),
            Json::parse(R"([["{\"schedule_id\":99}", null]])"));

  const auto before = h.scalar("SELECT COUNT(*) FROM sync_outbox");
  for (const char* command : {"schedules_mark_weighed_local", "schedules_weigh_in_roasted_local"}) {
    // Zero is not taken for a cloud id: it is treated as a local number that does not exist, just
    // like -1234.
    for (std::int64_t missing : {-1234, 0}) {
      // Both weights are passed so that one set of arguments serves either command; the one a
      // command does not use does not disturb it.
      EXPECT_EQ(h.err(command, {{"scheduleLocalNum", missing}, {"actualGreenKg", 1}, {"roastedWeightKg", 1}}),
                "Local schedule not found: " + std::to_string(missing));
    }
  }
  EXPECT_EQ(h.err("schedules_cancel_release_local", {{"scheduleLocalNum", 0}}), "Local schedule not found: 0");
  // For an unknown negative number the cancel answers in its own words, different from those for 0
  // and from the weighing commands.
  EXPECT_EQ(h.err("schedules_cancel_release_local", {{"scheduleLocalNum", -1234}}), "schedule not found: -1234");
  // None of the refused calls may leave an event behind.
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM sync_outbox"), before);
  EXPECT_EQ(h.err("schedules_cancel_release_local", {{"scheduleLocalNum", 1.5}}),
            "invalid args `scheduleLocalNum` for command `schedules_cancel_release_local`: invalid type: floating "
            "point `1.5`, expected i64");
}

TEST(Schedules, StatusMarksTouchLocalSchedulesOnly) {
  RecordsHarness h;
  const std::int64_t n = create(h, input(1))["schedule"]["local_num"];
  // A new schedule is already planned, so that mark comes last, where it has to bring the row back
  // from completed.
  const char* marks[][2] = {{"schedules_mark_active_local", "active"},
                            {"schedules_mark_roasted_local", "roasted"},
                            {"schedules_mark_completed_local", "completed"},
                            {"schedules_mark_planned_local", "planned"}};
  for (auto& [command, status] : marks) {
    EXPECT_TRUE(h.ok(command, {{"scheduleLocalNum", n}}).is_null());
    EXPECT_EQ(h.scalar("SELECT roast_status FROM schedules"), status);
    // A cloud id, zero and an unknown local number are all accepted silently here, unlike in the
    // weighing commands, which fail when the local schedule is missing.
    EXPECT_TRUE(h.ok(command, {{"scheduleLocalNum", 5}}).is_null());
    EXPECT_TRUE(h.ok(command, {{"scheduleLocalNum", 0}}).is_null());
    EXPECT_TRUE(h.ok(command, {{"scheduleLocalNum", -77}}).is_null());
  }
  EXPECT_EQ(h.scalar("SELECT roast_status FROM schedules"), "planned");
  // The one event is from the create: status marks stay local and queue nothing.
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM sync_outbox"), 1);
}

}  // namespace
}  // namespace quillmor::testing
