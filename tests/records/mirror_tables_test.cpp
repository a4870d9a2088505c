/*
 * Checks the tables that mirror cloud records: how pulled rows are read and stored, when local
 * state outranks them, and what a wipe clears. A pull hands over a list of rows, which is read in
 * full before the first one is written; rows are then matched by cloud id and inserted or updated
 * one by one. Events in `sync_outbox` decide whether a pulled row may replace the local one, and
 * they are tied to it by `local_uuid`, not by cloud id. Triggers that raise an error stand in for
 * database failures.
 */
#include <gtest/gtest.h>

#include "lib/clock.hpp"
#include "support/records_harness.hpp"

namespace quillmor::testing {
namespace {

// Builds the object form of a row. It leaves out `deleted_at`, which the upsert takes as not
// deleted.
Json cloud_row(std::int64_t id, const std::string& data, std::int64_t created = 100, std::int64_t updated = 200) {
  return Json{{"id", id}, {"data", data}, {"created_at", created}, {"updated_at", updated}};
}

TEST(MirrorTables, UpsertInsertsThenUpdatesByCloudIdOnly) {
  RecordsHarness h;
  // An empty pull is valid, answers null and writes nothing.
  EXPECT_TRUE(h.ok("inventory_upsert_beans", {{"rows", Json::array()}}).is_null());
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM beans"), 0);

  // The same id twice in one call: the second updates the row the first created.
  h.ok("inventory_upsert_beans", {{"rows", {cloud_row(7, R"({"v":1})", 100, 150), cloud_row(7, R"({"v":2})", 999, 300)}}});
  // The second row brings new data and `updated_at`, but `created_at` stays at 100 from the insert
  // and the 999 is ignored.
  auto rows = h.query("SELECT id, data, sync_status, created_at, updated_at, deleted_at FROM beans");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], Json::parse(R"([7, "{\"v\":2}", "synced", 100, 300, null])"));

  // Array form, with an explicit null deleted_at.
  h.ok("inventory_upsert_beans", {{"rows", {Json::array({8, "{}", 1, 2, nullptr})}}});
  // The array's elements stand for id, data, created_at, updated_at and deleted_at, in that order.
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM beans WHERE id = 8 AND deleted_at IS NULL"), 1);

  // A local soft delete is cleared by a pull that has the record undeleted; data is replaced whole.
  h.exec("UPDATE beans SET deleted_at = 5, sync_status = 'pending_push' WHERE id = 7");
  // The row is marked 'pending_push' and still gives way, because no event waits for it in the
  // outbox. The outbox, not `sync_status`, is what protects local changes.
  h.ok("inventory_upsert_beans", {{"rows", {cloud_row(7, R"({"w":3})")}}});
  auto listed = h.ok("inventory_beans_list");
  ASSERT_EQ(listed.size(), 2u);
  // Without this flag the checks inside the loop could be skipped unnoticed if id 7 were not
  // listed.
  bool seen = false;
  for (const auto& row : listed) {
    if (row["id"] == 7) {
      seen = true;
      EXPECT_EQ(row["data"], R"({"w":3})");
      EXPECT_EQ(row["sync_status"], "synced");
      EXPECT_EQ(row["created_at"], 100);
    }
  }
  EXPECT_TRUE(seen);
}

TEST(MirrorTables, EveryTableListsItsOwnRowsNewestFirstWithoutDeletedOnes) {
  RecordsHarness h;
  // Pairs a table with the prefix of its commands. The upsert's name is built from the prefix:
  // "inventory_beans" gives "inventory_upsert_beans".
  const char* tables[][2] = {{"beans", "inventory_beans"},
                             {"suppliers", "inventory_suppliers"},
                             {"warehouse_locations", "inventory_warehouse_locations"},
                             {"dry_inventory", "inventory_dry_inventory"}};
  for (auto& [table, prefix] : tables) {
    SCOPED_TRACE(table);
    std::string base = prefix;
    std::string upsert = "inventory_upsert_" + base.substr(std::string("inventory_").size());
    // Created at 10, 30 and 20 with equal update times, so newest first means ids 2, 3, 1, an
    // order that neither the ids nor `updated_at` would give.
    h.ok(upsert, {{"rows", {cloud_row(1, "a", 10), cloud_row(2, "b", 30), cloud_row(3, "c", 20)}}});
    // The deleted row is the newest of the four and would head the list if it were not filtered
    // out.
    h.ok(upsert, {{"rows", {Json{{"id", 4}, {"data", "d"}, {"created_at", 40}, {"updated_at", 40}, {"deleted_at", 41}}}}});
    auto listed = h.ok(base + "_list");
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0]["id"], 2);
    EXPECT_EQ(listed[1]["id"], 3);
    EXPECT_EQ(listed[2]["id"], 1);
    // The deleted row is stored all the same; it is the list that leaves it out.
    EXPECT_EQ(h.scalar(std::string("SELECT COUNT(*) FROM ") + table), 4);
  }
}

TEST(MirrorTables, MirrorRowKeysKeepTheirOrder) {
  RecordsHarness h;
  h.ok("inventory_upsert_suppliers", {{"rows", {cloud_row(1, "x")}}});
  // The local uuid is generated on insert, so it is set to a known value to make the whole text
  // comparable.
  h.exec("UPDATE suppliers SET local_uuid = 'u1'");
  // The harness parses with sorted keys, so check the wire text itself.
  EXPECT_EQ(h.call("inventory_suppliers_list").raw,
            R"([{"local_uuid":"u1","id":1,"data":"x","sync_status":"synced","created_at":100,"updated_at":200,)"
            R"("deleted_at":null}])");
}

// One bad row spoils the whole call, even with a good row ahead of it, and the message names the
// argument, the command and the cause.
TEST(MirrorTables, ReaderRefusesMalformedRowsBeforeWritingAnything) {
  RecordsHarness h;
  struct Case {
    Json bad_row;
    std::string message;
  };
  // A whole float such as 12.0 is refused like 12.5, and 9223372036854775808 is one more than an
  // i64 holds. Array elements are checked in order before the length, so `["1","x"]` fails on its
  // type. A Json object cannot hold a key twice, so the last case reports the repeat through a
  // marker key whose value names the field.
  const Case cases[] = {
      {Json{{"data", "x"}, {"created_at", 1}, {"updated_at", 1}}, "missing field `id`"},
      {Json{{"id", 12.5}, {"data", "x"}, {"created_at", 1}, {"updated_at", 1}},
       "invalid type: floating point `12.5`, expected i64"},
      {Json{{"id", 12.0}, {"data", "x"}, {"created_at", 1}, {"updated_at", 1}},
       "invalid type: floating point `12.0`, expected i64"},
      {Json::parse(R"({"id": 9223372036854775808, "data": "x", "created_at": 1, "updated_at": 1})"),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {Json{{"id", "12"}, {"data", "x"}, {"created_at", 1}, {"updated_at", 1}},
       "invalid type: string \"12\", expected i64"},
      {Json{{"id", 1}, {"data", {{"a", 1}}}, {"created_at", 1}, {"updated_at", 1}},
       "invalid type: map, expected a string"},
      {Json{{"id", 1}, {"data", "x"}, {"created_at", nullptr}, {"updated_at", 1}},
       "invalid type: null, expected i64"},
      {Json::array({1, "x", 1, 1}), "invalid length 4, expected struct CloudRow with 5 elements"},
      {Json::array({1, "x", 1, 1, nullptr, 6}), "invalid length 6, expected fewer elements in array"},
      {Json::array({"1", "x"}), "invalid type: string \"1\", expected i64"},
      {Json(5), "invalid type: integer `5`, expected struct CloudRow"},
      {Json{{"id", 1}, {"data", "x"}, {"created_at", 1}, {"updated_at", 1}, {"\x01duplicate-key", "id"}},
       "duplicate field `id`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad_row.dump());
    auto error = h.err("inventory_upsert_dry_inventory", {{"rows", {cloud_row(1, "good"), c.bad_row}}});
    EXPECT_EQ(error, "invalid args `rows` for command `inventory_upsert_dry_inventory`: " + c.message);
  }
  EXPECT_EQ(h.err("inventory_upsert_dry_inventory", {{"rows", Json::object()}}),
            "invalid args `rows` for command `inventory_upsert_dry_inventory`: invalid type: map, expected a sequence");
  // The good row came first in each call, so an empty table shows that reading ends before writing
  // starts.
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM dry_inventory"), 0);
}

// A failure while writing is treated differently from a malformed row: rows 1 and 2 stay, and row
// 4, after the failure, is not stored.
TEST(MirrorTables, FailingRowKeepsTheRowsBeforeIt) {
  RecordsHarness h;
  // The row itself is well formed, so it passes the reader and fails only at its insert.
  h.exec(
      "CREATE TRIGGER refuse_three BEFORE INSERT ON warehouse_locations WHEN NEW.id = 3 "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_EQ(h.err("inventory_upsert_warehouse_locations",
                  {{"rows", {cloud_row(1, "a"), cloud_row(2, "b"), cloud_row(3, "c"), cloud_row(4, "d")}}}),
            "inserting mirrored row");
  EXPECT_EQ(h.query("SELECT id FROM warehouse_locations ORDER BY id"), Json::parse("[[1],[2]]"));
}

TEST(MirrorTables, LocalDataCheckAndWipe) {
  RecordsHarness h;
  // A fresh database has its settings but no local data. A waiting event or a record is each
  // enough to turn the answer to true.
  EXPECT_EQ(h.ok("inventory_has_local_data"), false);
  h.ok("inventory_outbox_enqueue_generic", {{"eventType", "x"}, {"payloadJson", "{}"}});
  EXPECT_EQ(h.ok("inventory_has_local_data"), true);
  // The outbox is emptied first, so that the next true can come from the bean alone.
  h.exec("DELETE FROM sync_outbox");
  h.exec("INSERT INTO beans (local_uuid, data, created_at, updated_at) VALUES ('b', '{}', 1, 1)");
  EXPECT_EQ(h.ok("inventory_has_local_data"), true);

  h.ok("inventory_upsert_suppliers", {{"rows", {cloud_row(1, "s")}}});
  // Fills tables on both sides of the line: some the wipe must clear and some it must leave alone.
  h.exec(
      "INSERT INTO bean_purchases (local_uuid, data, created_at, updated_at) VALUES ('p', '{}', 1, 1);"
      "INSERT INTO inventory_transactions (local_uuid, data, created_at) VALUES ('t', '{}', 1);"
      "INSERT INTO schedules (local_uuid, local_num, dry_inventory_id, green_weight_kg, scheduled_date, created_at) "
      "VALUES ('s', -1001, 1, 1.0, '2026-01-01', 1);"
      "INSERT INTO coffee_profiles (local_uuid, name, created_at, updated_at) VALUES ('cp', 'n', 1, 1);"
      "INSERT INTO cuppings (local_uuid, created_at, updated_at) VALUES ('cu', 1, 1);"
      "INSERT INTO roasts (local_uuid, payload, created_at) VALUES ('r', '{}', 1);"
      "INSERT INTO chart_analyses (target, shapes, updated_at) VALUES ('roast:r', '[1]', 1);"
      "UPDATE settings SET value = '-1005' WHERE key = '_local_num_seq';");
  h.ok("inventory_outbox_enqueue_generic", {{"eventType", "x"}, {"payloadJson", "{}"}});
  EXPECT_TRUE(h.ok("inventory_truncate_all").is_null());
  for (const char* table : {"beans", "suppliers", "warehouse_locations", "dry_inventory", "bean_purchases",
                            "inventory_transactions", "sync_outbox", "schedules"}) {
    EXPECT_EQ(h.scalar(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
  }
  // Profiles, cuppings, roasts and chart analyses outlive the wipe.
  for (const char* table : {"coffee_profiles", "cuppings", "roasts", "chart_analyses"}) {
    EXPECT_EQ(h.scalar(std::string("SELECT COUNT(*) FROM ") + table), 1) << table;
  }
  // The counter in the settings keeps its value instead of starting over.
  EXPECT_EQ(h.scalar("SELECT value FROM settings WHERE key = '_local_num_seq'"), "-1005");
  // False although the four kept tables still hold rows, so those do not count as local data here.
  EXPECT_EQ(h.ok("inventory_has_local_data"), false);
}

// The wipe is all or nothing: when one table cannot be cleared, the others keep their rows as
// well.
TEST(MirrorTables, FailedWipeEmptiesNothing) {
  RecordsHarness h;
  h.ok("inventory_upsert_beans", {{"rows", {cloud_row(1, "b")}}});
  // The trigger makes deleting from `schedules` fail; it fires per row, so the table needs a row
  // for that.
  h.exec("INSERT INTO schedules (local_uuid, local_num, dry_inventory_id, green_weight_kg, scheduled_date, created_at) "
         "VALUES ('s', -1001, 1, 1.0, '2026-01-01', 1);"
         "CREATE TRIGGER keep_schedules BEFORE DELETE ON schedules BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_EQ(h.err("inventory_truncate_all"), "clearing table");
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM beans"), 1);
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM schedules"), 1);
}

// Row data the cloud nests past what the core reads back is never stored: a lot stored so would
// answer every later change (its status, a depletion) with a parse failure for good. The rows
// before and after it in the same pull still arrive.
TEST(MirrorTables, PulledDataNestedTooDeeplyIsLeftOutAndTheRestKept) {
  RecordsHarness h;
  for (std::size_t depth : {600u, 100000u}) {
    const std::string deep = std::string(depth, '[') + std::string(depth, ']');
    const std::string data = R"({"weight_balance":5000,"notes":)" + deep + "}";
    // The deep row sits between two good ones, and the call still succeeds. In the second round
    // ids 50 and 52 already exist and are updated.
    h.ok("inventory_upsert_dry_inventory", {{"rows", {cloud_row(50, "{}"), cloud_row(51, data), cloud_row(52, "{}")}}});
    EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM dry_inventory WHERE id = 51"), 0) << depth;
    EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM dry_inventory WHERE id IN (50, 52)"), 2) << depth;
  }
}

// Until a local change is delivered, the cloud's copy is older than the local one; taking it would
// bring the deleted lot back.
TEST(MirrorTables, PulledRowNeverOverridesARowWithPendingEvents) {
  RecordsHarness h;
  h.ok("inventory_upsert_dry_inventory", {{"rows", {cloud_row(40, R"({"weight_balance":5000})"), cloud_row(41, "{}")}}});
  // Lot 40 deleted here while offline: its delete waits in the outbox.
  h.exec("UPDATE dry_inventory SET deleted_at = 9 WHERE id = 40");
  // The event must carry the row's generated local uuid, since that is how the upsert finds what
  // is pending for it.
  const auto lot = h.query("SELECT local_uuid FROM dry_inventory WHERE id = 40")[0][0].get<std::string>();
  h.ok("inventory_outbox_enqueue_generic", {{"eventType", "lot.delete"}, {"payloadJson", "{}"}, {"localUuid", lot}});

  // Lot 41 has no event and takes the new data in the same call, so protection works row by row.
  h.ok("inventory_upsert_dry_inventory", {{"rows", {cloud_row(40, R"({"weight_balance":5000})"), cloud_row(41, R"({"n":2})")}}});
  EXPECT_EQ(h.query("SELECT id, deleted_at, data FROM dry_inventory ORDER BY id"),
            Json::parse(R"([[40, 9, "{\"weight_balance\":5000}"], [41, null, "{\"n\":2}"]])"));

  // Once the delete is delivered, the cloud's word counts again.
  h.exec("UPDATE sync_outbox SET completed_at = 10");
  // With the event completed and no pull time given, nothing holds the row back any more.
  h.ok("inventory_upsert_dry_inventory", {{"rows", {cloud_row(40, R"({"weight_balance":1})")}}});
  EXPECT_EQ(h.scalar("SELECT deleted_at IS NULL FROM dry_inventory WHERE id = 40"), 1);
}

// A pull's answer may have been read before the cloud applied a change that was delivered while the
// pull ran; with the time the pull began, such a row keeps its local state (here: deleted).
TEST(MirrorTables, PulledRowNeverOverridesARowWhoseChangeWasDeliveredAfterThePullBegan) {
  struct Case {
    const char* name;
    Json completed_at;    // of the row's delete event; null: still pending
    Json pull_started_at;  // null: not given
    bool stays_deleted;
  };
  // Local state stays when the event is pending or was completed at or after the pull's start. The
  // tie at 1000 counts as after, because within one millisecond the order is unknown. Without a
  // pull time, a completed event gives no protection.
  const Case cases[] = {
      {"delivered before the pull began", 999, 1000, false},
      {"delivered as the pull began", 1000, 1000, true},
      {"delivered while the pull ran", 1001, 1000, true},
      {"still pending", nullptr, 1000, true},
      {"delivered, pull time not given", 1001, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordsHarness h;
    h.ok("inventory_upsert_dry_inventory", {{"rows", {cloud_row(40, "{}")}}});
    h.exec("UPDATE dry_inventory SET deleted_at = 9 WHERE id = 40");
    const auto lot = h.query("SELECT local_uuid FROM dry_inventory WHERE id = 40")[0][0].get<std::string>();
    h.ok("inventory_outbox_enqueue_generic", {{"eventType", "lot.delete"}, {"payloadJson", "{}"}, {"localUuid", lot}});
    // A null leaves the event as it was queued, still pending.
    if (!c.completed_at.is_null()) {
      h.exec("UPDATE sync_outbox SET completed_at = " + std::to_string(c.completed_at.get<std::int64_t>()));
    }
    Json args{{"rows", {cloud_row(40, R"({"weight_balance":9000})")}}};
    // The argument is left out altogether, not sent as null, to cover callers that give no pull
    // time.
    if (!c.pull_started_at.is_null()) args["pullStartedAt"] = c.pull_started_at;
    h.ok("inventory_upsert_dry_inventory", args);
    EXPECT_EQ(h.scalar("SELECT deleted_at IS NOT NULL FROM dry_inventory WHERE id = 40"), c.stays_deleted ? 1 : 0);
    // A record the machine has never seen lands whatever the time.
    h.ok("inventory_upsert_dry_inventory", {{"rows", {cloud_row(41, "{}")}}, {"pullStartedAt", 1000}});
    // The new id has no local row and so no events, and the pull time has nothing to hold back.
    EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM dry_inventory WHERE id = 41"), 1);
  }
}

// The mark is later compared with the completion times of events, so it must come from this
// machine's clock and not the cloud's. Both bounds allow equality, as all three readings may fall
// in one millisecond.
TEST(MirrorTables, PullStartAnswersTheCoresClock) {
  RecordsHarness h;
  const auto before = now_ms();
  const auto mark = h.ok("inventory_pull_start").get<std::int64_t>();
  EXPECT_GE(mark, before);
  EXPECT_LE(mark, now_ms());
}

// Kept events outlive the schedules they point to, so a local schedule link is replaced by the
// schedule's cloud id where there is one.
TEST(MirrorTables, WipeKeepsTheNamedPendingEventsAndUnlinksTheirWipedSchedules) {
  RecordsHarness h;
  // One schedule has no cloud id and the other has 77. The events cover a link to each, no link, a
  // link to a schedule that is not in the table, types that are not kept, and a kept type already
  // completed.
  h.exec(
      "INSERT INTO schedules (local_uuid, local_num, id, dry_inventory_id, green_weight_kg, scheduled_date, created_at) "
      "VALUES ('local-s', -1001, NULL, 1, 1.0, '2026-01-01', 1), ('synced-s', -1002, 77, 1, 1.0, '2026-01-01', 1);"
      "INSERT INTO sync_outbox (event_uuid, event_type, payload, local_uuid, created_at) VALUES "
      "('roast-a', 'roast.complete', '{\"roast_schedule_id\":null,\"didadir_local_schedule_uuid\":\"local-s\",\"x\":1}', 'r1', 1),"
      "('cup-b', 'cupping.upsert', '{\"didadir_local_schedule_uuid\":\"synced-s\"}', 'c1', 2),"
      "('prof-c', 'coffee_profile.upsert', '{\"name\":\"p\"}', 'p1', 3),"
      "('roast-elsewhere', 'roast.complete', '{\"didadir_local_schedule_uuid\":\"not-here\"}', 'r2', 4),"
      "('recv', 'receive', '{}', 'lot', 5),"
      "('sched', 'schedule.create', '{}', 'local-s', 6);"
      "INSERT INTO sync_outbox (event_uuid, event_type, payload, local_uuid, created_at, completed_at) VALUES "
      "('old', 'roast.complete', '{}', 'r0', 0, 1)");
  h.ok("inventory_truncate_all", {{"keepEventTypes", {"roast.complete", "cupping.upsert", "coffee_profile.upsert"}}});
  // "roast-a" loses its link and stays at null, as its schedule had no cloud id; "cup-b" gets 77
  // in place of its link. A link to an unknown schedule is left as it is. "recv" and "sched" go
  // because their types are not named, and "old" goes because it was already completed.
  EXPECT_EQ(h.query("SELECT event_uuid, payload FROM sync_outbox ORDER BY created_at"),
            Json::parse(R"([["roast-a", "{\"roast_schedule_id\":null,\"x\":1}"],
                           ["cup-b", "{\"roast_schedule_id\":77}"],
                           ["prof-c", "{\"name\":\"p\"}"],
                           ["roast-elsewhere", "{\"didadir_local_schedule_uuid\":\"not-here\"}"]])"));
  // The schedules are gone by now, so their cloud ids had to be read before the table was cleared.
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM schedules"), 0);
}

}  // namespace
}  // namespace quillmor::testing
