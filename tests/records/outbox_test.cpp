/*
 * Runs the outbox commands against a real set of tables and checks both the answer and what is
 * stored afterwards. Most tests plant rows through add_event and insert_lot_row, run a command
 * through the harness, then read the tables back with plain SQL. An event is pending while
 * completed_at is null, and its local_uuid links it to the row that receives the cloud id on
 * completion. The last tests cover the drain lease, first through its commands and then on the
 * lease object itself, where the time is an argument and expiry needs no waiting.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "commands/outbox_lease.hpp"
#include "lib/call.hpp"
#include "support/records_harness.hpp"

namespace quillmor::testing {
namespace {

// An empty local_uuid is stored as SQL NULL rather than as an empty text, so the event is linked
// to no row at all.
void add_event(RecordsHarness& h, const std::string& uuid, std::int64_t created_at,
               const std::string& local_uuid = "") {
  h.exec("INSERT INTO sync_outbox (event_uuid, event_type, payload, local_uuid, created_at) VALUES ('" + uuid +
         "', 'receive', '{}', " + (local_uuid.empty() ? std::string("NULL") : "'" + local_uuid + "'") + ", " +
         std::to_string(created_at) + ")");
}

// The id is placed in the statement without quotes so that the default NULL and a number such as 4
// both work, while status is quoted as text. The defaults give a lot the cloud has not numbered
// yet.
void insert_lot_row(RecordsHarness& h, const std::string& local_uuid, const std::string& id = "NULL",
             const std::string& status = "pending_push") {
  h.exec("INSERT INTO dry_inventory (local_uuid, id, data, sync_status, created_at, updated_at) VALUES ('" +
         local_uuid + "', " + id + ", '{}', '" + status + "', 1, 1)");
}

TEST(Outbox, PendingListsOldestFirstThenInInsertionOrder) {
  RecordsHarness h;
  // zz and bb share the time 50 and are inserted against alphabetical order, so a tie broken by
  // uuid instead of insertion would put bb first and fail.
  add_event(h, "zz", 50);
  add_event(h, "bb", 50);
  add_event(h, "aa", 70);
  add_event(h, "mm", 10);
  // The settled event has the lowest time of all, 5, so it would head the list if completed events
  // were not filtered out.
  add_event(h, "done", 5);
  h.exec("UPDATE sync_outbox SET completed_at = 6 WHERE event_uuid = 'done'");
  auto pending = h.ok("inventory_outbox_pending");
  std::vector<std::string> order;
  for (const auto& e : pending) order.push_back(e["event_uuid"]);
  EXPECT_EQ(order, (std::vector<std::string>{"mm", "zz", "bb", "aa"}));
  // One row is left so that the raw answer can be compared whole, including key order and the keys
  // that are null.
  h.exec("DELETE FROM sync_outbox WHERE event_uuid <> 'mm'");
  // The text opens with the answer's headroom (spaces), then the array exactly as written.
  EXPECT_EQ(h.call("inventory_outbox_pending").raw,
            std::string(kAnswerHeadroom, ' ') + R"([{"event_uuid":"mm","event_type":"receive","payload":"{}","local_uuid":null,"created_at":10,)"
            R"("attempts":0,"last_error":null,"completed_at":null,"result":null,"account":null}])");
}

TEST(Outbox, CompletionCopiesTheCloudIdOntoTheLinkedRow) {
  struct Case {
    const char* name;
    std::function<void(RecordsHarness&)> setup;
    // A null here means the cloudId argument is left out of the call, not sent as null.
    Json cloud_id;
    // Reads the table the case is about. The expected value is the full result, so a row too many
    // or too few fails as well.
    const char* check_sql;
    Json expected;
  };
  const Case cases[] = {
      {"null cloud id settles only the event",
       [](RecordsHarness& h) { insert_lot_row(h, "lot"); add_event(h, "e", 1, "lot"); }, nullptr,
       "SELECT id, sync_status FROM dry_inventory", Json::parse(R"([[null, "pending_push"]])")},
      {"event without a local uuid changes only the event",
       [](RecordsHarness& h) { insert_lot_row(h, "lot"); add_event(h, "e", 1); }, 9,
       "SELECT id, sync_status FROM dry_inventory", Json::parse(R"([[null, "pending_push"]])")},
      {"a lot takes the id",
       [](RecordsHarness& h) { insert_lot_row(h, "lot"); add_event(h, "e", 1, "lot"); }, 9,
       "SELECT id, sync_status FROM dry_inventory", Json::parse(R"([[9, "synced"]])")},
      {"a row that has its id keeps it",
       [](RecordsHarness& h) { insert_lot_row(h, "lot", "4", "synced"); add_event(h, "e", 1, "lot"); }, 9,
       "SELECT id, sync_status FROM dry_inventory", Json::parse(R"([[4, "synced"]])")},
      {"a coffee profile takes the id",
       [](RecordsHarness& h) {
         h.exec("INSERT INTO coffee_profiles (local_uuid, name, sync_status, created_at, updated_at) "
                "VALUES ('cp', 'n', 'pending_push', 1, 1)");
         add_event(h, "e", 1, "cp");
       },
       42, "SELECT id, sync_status FROM coffee_profiles", Json::parse(R"([[42, "synced"]])")},
      {"a cupping takes the id",
       [](RecordsHarness& h) {
         h.exec("INSERT INTO cuppings (local_uuid, sync_status, created_at, updated_at) "
                "VALUES ('cu', 'pending_push', 1, 1)");
         add_event(h, "e", 1, "cu");
       },
       42, "SELECT id, sync_status FROM cuppings", Json::parse(R"([[42, "synced"]])")},
      {"a schedule takes the id",
       [](RecordsHarness& h) {
         // sync_status is left to the column's default here, and the case still expects the row to
         // end as synced.
         h.exec("INSERT INTO schedules (local_uuid, local_num, dry_inventory_id, green_weight_kg, scheduled_date, "
                "created_at) VALUES ('s', -1001, 1, 1.0, '2026-01-01', 1)");
         add_event(h, "e", 1, "s");
       },
       812, "SELECT id, sync_status FROM schedules", Json::parse(R"([[812, "synced"]])")},
      {"a pulled copy gives way to the local row",
       [](RecordsHarness& h) {
         insert_lot_row(h, "local");
         // This row already holds id 9, the id the completion is about to hand to the local row.
         // Only one of the two may remain, and it has to be the local one, because the event and
         // its local_uuid refer to it.
         h.exec("INSERT INTO dry_inventory (local_uuid, id, data, sync_status, created_at, updated_at) "
                "VALUES ('pulled', 9, '{\"cloud\":1}', 'synced', 2, 2)");
         add_event(h, "e", 1, "local");
       },
       9, "SELECT local_uuid, id, sync_status FROM dry_inventory", Json::parse(R"([["local", 9, "synced"]])")},
      {"two local schedules never lose one to a shared id",
       [](RecordsHarness& h) {
         // Here the id is held by another local schedule, not a pulled copy, so the row must not
         // be removed to make room. s1 keeps 5 and s2 stays without an id, yet the event is still
         // settled.
         h.exec("INSERT INTO schedules (local_uuid, local_num, id, dry_inventory_id, green_weight_kg, scheduled_date, "
                "created_at) VALUES ('s1', -1001, 5, 1, 1.0, '2026-01-01', 1), "
                "('s2', -1002, NULL, 1, 1.0, '2026-01-01', 1)");
         add_event(h, "e", 1, "s2");
       },
       5, "SELECT local_uuid, id FROM schedules ORDER BY local_uuid", Json::parse(R"([["s1", 5], ["s2", null]])")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own database, which is why all of them can reuse the event uuid e and
    // query without a WHERE clause.
    RecordsHarness h;
    c.setup(h);
    Json args{{"eventUuid", "e"}, {"resultJson", R"({"ok":true})"}};
    if (!c.cloud_id.is_null()) args["cloudId"] = c.cloud_id;
    EXPECT_TRUE(h.ok("inventory_outbox_complete", args).is_null());
    EXPECT_EQ(h.query(c.check_sql), c.expected);
    // Holds for every case, including those where no row takes the id: the event is settled, and
    // the result text is kept just as it was sent.
    EXPECT_EQ(h.query("SELECT completed_at IS NOT NULL, result, last_error FROM sync_outbox"),
              Json::parse(R"([[1, "{\"ok\":true}", null]])"));
  }
}

TEST(Outbox, CompletionOfAnUnknownEventChangesNothing) {
  RecordsHarness h;
  insert_lot_row(h, "lot");
  // Completing an event that does not exist succeeds with null instead of failing, and cloud id 3
  // must not land on the unrelated lot.
  EXPECT_TRUE(h.ok("inventory_outbox_complete", {{"eventUuid", "nope"}, {"cloudId", 3}, {"resultJson", "{}"}}).is_null());
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM dry_inventory WHERE id IS NULL"), 1);
  // A fractional id is refused while the arguments are read, and the message names the argument
  // and the command.
  EXPECT_EQ(h.err("inventory_outbox_complete", {{"eventUuid", "e"}, {"cloudId", 1.5}, {"resultJson", "{}"}}),
            "invalid args `cloudId` for command `inventory_outbox_complete`: invalid type: floating point `1.5`, "
            "expected i64");
}

TEST(Outbox, FailedCompletionLeavesTheEventPending) {
  RecordsHarness h;
  insert_lot_row(h, "lot");
  add_event(h, "e", 1, "lot");
  // The trigger makes the update of the event fail inside the command. The lot's id and the
  // event's completion have to stand or fall together: an id kept without the completion would
  // leave a row that looks synced while its event is still waiting.
  h.exec("CREATE TRIGGER refuse BEFORE UPDATE OF completed_at ON sync_outbox BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_EQ(h.err("inventory_outbox_complete", {{"eventUuid", "e"}, {"cloudId", 3}, {"resultJson", "{}"}}),
            "marking outbox completed");
  EXPECT_EQ(h.query("SELECT completed_at FROM sync_outbox"), Json::parse("[[null]]"));
  EXPECT_EQ(h.query("SELECT id FROM dry_inventory"), Json::parse("[[null]]"));
}

TEST(Outbox, FailResetAndDiscard) {
  RecordsHarness h;
  insert_lot_row(h, "lot");
  add_event(h, "p", 1, "lot");
  add_event(h, "s", 2);
  // Distinct values for time and result make any later overwrite of the settled event visible.
  h.exec("UPDATE sync_outbox SET completed_at = 3, result = 'r' WHERE event_uuid = 's'");

  // Two failures bring p to 2 attempts with the later text. A failure reported for the settled s
  // is counted too, but its completed_at stays 3, and an unknown uuid creates no row.
  h.ok("inventory_outbox_fail", {{"eventUuid", "p"}, {"error", "boom"}});
  h.ok("inventory_outbox_fail", {{"eventUuid", "p"}, {"error", "boom 2"}});
  h.ok("inventory_outbox_fail", {{"eventUuid", "s"}, {"error", "late"}});
  h.ok("inventory_outbox_fail", {{"eventUuid", "nobody"}, {"error", "x"}});
  EXPECT_EQ(h.query("SELECT event_uuid, attempts, last_error, completed_at FROM sync_outbox ORDER BY event_uuid"),
            Json::parse(R"([["p", 2, "boom 2", null], ["s", 1, "late", 3]])"));

  // Resets touch pending events only and keep the last error.
  h.ok("inventory_outbox_reset_attempts");
  EXPECT_EQ(h.query("SELECT event_uuid, attempts, last_error FROM sync_outbox ORDER BY event_uuid"),
            Json::parse(R"([["p", 0, "boom 2"], ["s", 1, "late"]])"));
  // Raises p from 0 to 1 again, so the single reset below has something to clear. The same reset
  // on the settled s must leave its count at 1.
  h.ok("inventory_outbox_fail", {{"eventUuid", "p"}, {"error", "again"}});
  h.ok("inventory_outbox_reset_one", {{"eventUuid", "s"}});
  h.ok("inventory_outbox_reset_one", {{"eventUuid", "p"}});
  EXPECT_EQ(h.query("SELECT event_uuid, attempts, last_error FROM sync_outbox ORDER BY event_uuid"),
            Json::parse(R"([["p", 0, "again"], ["s", 1, "late"]])"));

  // A discard settles a pending event and leaves the local row as it was; a settled one is untouched.
  h.ok("inventory_outbox_fail", {{"eventUuid", "p"}, {"error", "kept"}});
  // p stands at one attempt with the error kept, and the discard preserves both while it writes
  // its own marker as the result. For s the earlier result r must survive.
  h.ok("inventory_outbox_discard_one", {{"eventUuid", "p"}});
  h.ok("inventory_outbox_discard_one", {{"eventUuid", "s"}});
  EXPECT_EQ(h.query("SELECT event_uuid, completed_at IS NOT NULL, result, attempts, last_error FROM sync_outbox "
                    "ORDER BY event_uuid"),
            Json::parse(R"([["p", 1, "{\"discarded\":true}", 1, "kept"], ["s", 1, "r", 1, "late"]])"));
  // The query above only shows that a time is set; this one shows that the discard did not replace
  // the original 3.
  EXPECT_EQ(h.query("SELECT completed_at FROM sync_outbox WHERE event_uuid = 's'"), Json::parse("[[3]]"));
  EXPECT_EQ(h.query("SELECT id, sync_status FROM dry_inventory"), Json::parse(R"([[null, "pending_push"]])"));
  EXPECT_EQ(h.ok("inventory_outbox_pending"), Json::array());
}

TEST(Outbox, GenericEnqueueStoresAnyTextAndAnswersTheEventUuid) {
  RecordsHarness h;
  // The payload is deliberately not JSON: the command stores the text without parsing it.
  auto first = h.ok("inventory_outbox_enqueue_generic", {{"eventType", "roast.complete"}, {"payloadJson", "not json"},
                                                         {"localUuid", "roast-1"}});
  auto second = h.ok("inventory_outbox_enqueue_generic", {{"eventType", "schedule.start"}, {"payloadJson", "{}"}});
  ASSERT_TRUE(first["didadir_event_uuid"].is_string());
  const std::string uuid = first["didadir_event_uuid"];
  EXPECT_EQ(uuid.size(), 36u);
  // In the 8-4-4-4-12 text form of a uuid, index 14 is the first digit of the third group (8 + 1 +
  // 4 + 1), which carries the version, here 4.
  EXPECT_EQ(uuid[14], '4');
  EXPECT_NE(uuid, second["didadir_event_uuid"]);
  auto pending = h.ok("inventory_outbox_pending");
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0]["event_uuid"], uuid);
  EXPECT_EQ(pending[0]["payload"], "not json");
  EXPECT_EQ(pending[0]["local_uuid"], "roast-1");
  EXPECT_TRUE(pending[1]["local_uuid"].is_null());
  EXPECT_EQ(pending[0]["created_at"], h.scalar("SELECT created_at FROM sync_outbox WHERE event_uuid = '" + uuid + "'"));
}

TEST(Outbox, AFailureTheCloudMayGetOverKeepsTheTextWithoutUsingATry) {
  RecordsHarness h;
  add_event(h, "e", 1);
  // With countsAsTry false the error text is recorded but attempts stays 0. The next call leaves
  // the argument out, and the failure then counts, giving 1.
  h.ok("inventory_outbox_fail", {{"eventUuid", "e"}, {"error", "server_error: HTTP 503"}, {"countsAsTry", false}});
  EXPECT_EQ(h.query("SELECT attempts, last_error FROM sync_outbox"), Json::parse(R"([[0, "server_error: HTTP 503"]])"));
  h.ok("inventory_outbox_fail", {{"eventUuid", "e"}, {"error", "server_error: HTTP 422"}});
  EXPECT_EQ(h.query("SELECT attempts, last_error FROM sync_outbox"), Json::parse(R"([[1, "server_error: HTTP 422"]])"));
}

TEST(Outbox, OneDrainLeaseAtATimePerCore) {
  RecordsHarness h;
  // The time to live is in milliseconds. 60000 is long enough that no lease in this test runs out
  // by itself, so each change of holder comes from a release.
  auto lease = [&](const char* holder, std::int64_t ttl) {
    return h.ok("inventory_outbox_lease", {{"holder", holder}, {"ttlMs", ttl}})["granted"].get<bool>();
  };
  EXPECT_TRUE(lease("page-a", 60000));
  EXPECT_FALSE(lease("page-b", 60000));
  EXPECT_TRUE(lease("page-a", 60000)) << "the holder renews";
  // Releasing a lease held by someone else is answered without an error but has no effect, as the
  // next refusal shows.
  h.ok("inventory_outbox_lease_release", {{"holder", "page-b"}});
  EXPECT_FALSE(lease("page-b", 60000)) << "only the holder gives it back";
  h.ok("inventory_outbox_lease_release", {{"holder", "page-a"}});
  EXPECT_TRUE(lease("page-b", 60000));
  EXPECT_FALSE(lease("", 60000));
}

TEST(Outbox, DrainLeaseThatRanOutIsFreeAgain) {
  commands::OutboxDrainLease lease;
  // Taken at 1000 for 500 ms, the lease ends at 1500: a request at 1499 is refused, and one at
  // exactly 1500 is granted.
  EXPECT_TRUE(lease.acquire("page-a", 1000, 500));
  EXPECT_FALSE(lease.acquire("page-b", 1499, 500));
  // The page went away mid-pass without giving the lease back.
  EXPECT_TRUE(lease.acquire("page-b", 1500, 500));
  // page-b took over at 1500 for 500 ms, so it holds the lease until 2000 and page-a is turned
  // away at 1600.
  EXPECT_FALSE(lease.acquire("page-a", 1600, 500));
  EXPECT_FALSE(lease.acquire("page-a", 1600, 0));
}

TEST(Outbox, DrainLeaseAskedForForeverLastsTheLongestLeaseAndNoLonger) {
  commands::OutboxDrainLease lease;
  const std::int64_t now = 1'700'000'000'000;
  // Adding the largest 64-bit value to now would overflow, so the time to live has to be limited
  // before the end is computed. The checks below find that end at exactly now plus kMaxTtlMs:
  // still held one millisecond earlier, free at that moment.
  EXPECT_TRUE(lease.acquire("page-a", now, std::numeric_limits<std::int64_t>::max()));
  EXPECT_FALSE(lease.acquire("page-b", now + 1, 500)) << "a second page must not drain beside the first";
  EXPECT_FALSE(lease.acquire("page-b", now + commands::OutboxDrainLease::kMaxTtlMs - 1, 500));
  EXPECT_TRUE(lease.acquire("page-b", now + commands::OutboxDrainLease::kMaxTtlMs, 500)) << "the page went away";
}

}  // namespace
}  // namespace quillmor::testing
