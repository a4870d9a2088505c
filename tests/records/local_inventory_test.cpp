/*
 * Drives the commands that change inventory on this machine and checks their answers against the
 * rows they leave in the database. A call goes through the harness: `ok` gives the parsed answer,
 * `err` the error text, and `query` and `scalar` read the tables back. Most changes touch two
 * places, the record itself and an event in `sync_outbox`, so the tests look at both, and after
 * refusals they check that neither moved. Rows seeded by SQL carry the uuid 'u' and the time 1, so
 * an `updated_at` above 1 shows that a command stamped the row.
 */
#include <gtest/gtest.h>

#include "support/records_harness.hpp"

namespace quillmor::testing {
namespace {

// Goes through the receive command instead of an INSERT, so the lot comes with its ledger row and
// its receive event. Tests that count events must allow for that one.
std::string add_lot(RecordsHarness& h, const std::string& data) {
  auto answer = h.ok("inventory_receive_local", {{"lotData", data}, {"outboxPayload", R"({"p":1})"}});
  return answer["lot_local_uuid"];
}

// Gives the stored text itself, not parsed JSON, so comparing with it also checks key order and
// number format. The uuid is pasted into the SQL and must hold no single quote.
std::string lot_data(RecordsHarness& h, const std::string& uuid) {
  return h.scalar("SELECT data FROM dry_inventory WHERE local_uuid = '" + uuid + "'");
}

// Two calls with identical arguments must make two lots and two events: content is not used to
// spot repeats. The lot data is not JSON and is still stored as it came.
TEST(LocalInventory, ReceiveWritesLotLedgerRowAndEventTogether) {
  RecordsHarness h;
  auto first = h.ok("inventory_receive_local", {{"lotData", "not even json"}, {"outboxPayload", "payload text"}});
  auto second = h.ok("inventory_receive_local", {{"lotData", "not even json"}, {"outboxPayload", "payload text"}});
  const std::string lot = first["lot_local_uuid"];
  const std::string event = first["didadir_event_uuid"];
  EXPECT_NE(lot, second["lot_local_uuid"]);
  EXPECT_NE(event, second["didadir_event_uuid"]);
  // `id` is null until the cloud gives one. The SQL comparison answers 1 when both times are
  // equal, which checks the stamp without knowing the clock.
  EXPECT_EQ(h.query("SELECT id, data, sync_status, created_at = updated_at, deleted_at FROM dry_inventory "
                    "WHERE local_uuid = '" + lot + "'"),
            Json::parse(R"([[null, "not even json", "pending_push", 1, null]])"));
  // The ledger row is looked up by the event's uuid and its data names the lot, so this one query
  // proves both links.
  EXPECT_EQ(h.query("SELECT id, data, sync_status FROM inventory_transactions WHERE didadir_event_uuid = '" + event +
                    "'"),
            Json::array({Json::array({nullptr, R"({"type":"receive","didadir_local_lot_uuid":")" + lot + "\"}",
                                      "pending_push"})}));
  EXPECT_EQ(h.query("SELECT event_type, payload, local_uuid FROM sync_outbox WHERE event_uuid = '" + event + "'"),
            Json::array({Json::array({"receive", "payload text", lot})}));
  // Counts 1 only if the event's `created_at` equals the lot's; different stamps would leave no
  // matching row and give 0.
  EXPECT_EQ(h.scalar("SELECT COUNT(DISTINCT created_at) FROM sync_outbox WHERE event_uuid = '" + event +
                     "' AND created_at = (SELECT created_at FROM dry_inventory WHERE local_uuid = '" + lot + "')"),
            1);
  // Offset 2 is right after `{"`, so the lot's uuid is the first key on the wire. The parsed
  // answer could not show key order.
  EXPECT_EQ(h.call("inventory_receive_local", {{"lotData", "x"}, {"outboxPayload", "y"}}).raw.find("lot_local_uuid"),
            2u);
}

// Depth is checked on receipt, since a lot stored too deep could not be parsed by the commands
// that later change it.
TEST(LocalInventory, LotDataNestedPastTheReadersBoundIsRefusedWhereItEnters) {
  RecordsHarness h;
  // The outer object adds a level of its own, so nested(510) is 511 levels deep and stays within
  // the 512 allowed.
  auto nested = [](int depth) {
    return "{\"weight_balance\":900,\"n\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  // The larger depth also matters for the check itself: one that recursed once per level could run
  // out of stack there.
  for (int depth : {10'000, 1'000'000}) {
    EXPECT_EQ(h.err("inventory_receive_local", {{"lotData", nested(depth)}, {"outboxPayload", "p"}}),
              "lot data: nested deeper than 512 levels");
  }
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM dry_inventory"), 0);
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM sync_outbox"), 0);

  // As deep as readers go is still a lot that can be used.
  const std::string lot = add_lot(h, nested(510));
  // Both commands have to parse the stored data and write it back, so their success shows the lot
  // is usable and not just stored.
  EXPECT_TRUE(h.ok("inventory_lot_deplete_local", {{"lotLocalUuid", lot}, {"weightGrams", 100}}).is_null());
  EXPECT_TRUE(h.ok("inventory_lot_set_status_local", {{"lotLocalUuid", lot}, {"status", "roasting"}}).is_null());
}

// Suppliers and beans follow the receive pattern: equal data gives separate records, and the
// record's uuid ties it to its event.
TEST(LocalInventory, SuppliersAndBeansCreatedLocally) {
  RecordsHarness h;
  auto s1 = h.ok("inventory_suppliers_create_local", {{"supplierData", "{\"n\":1}"}, {"outboxPayload", "sp"}});
  auto s2 = h.ok("inventory_suppliers_create_local", {{"supplierData", "{\"n\":1}"}, {"outboxPayload", "sp"}});
  EXPECT_NE(s1["local_uuid"], s2["local_uuid"]);
  auto bean = h.ok("inventory_beans_create_local", {{"beanData", "{ \"b\" : 2 }"}, {"outboxPayload", "bp"}});
  // The odd spacing in the bean data survives, which shows that creating stores the text without
  // parsing and rewriting it.
  EXPECT_EQ(h.query("SELECT data, sync_status, id FROM beans"), Json::parse(R"([["{ \"b\" : 2 }", "pending_push", null]])"));
  // Creating a bean queues the same event type, `bean.upsert`, that updating one does.
  EXPECT_EQ(h.query("SELECT event_type, payload, local_uuid FROM sync_outbox WHERE event_uuid = '" +
                    bean["didadir_event_uuid"].get<std::string>() + "'"),
            Json::array({Json::array({"bean.upsert", "bp", bean["local_uuid"]})}));
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM sync_outbox WHERE event_type = 'supplier.upsert'"), 2);
  EXPECT_EQ(h.call("inventory_suppliers_create_local", {{"supplierData", "x"}, {"outboxPayload", "y"}}).raw.find("local_uuid"),
            2u);
}

// The merge works on top-level keys: a patched key replaces the stored value whole, so `{"x":1}`
// under "a" becomes `{"y":2}` and x is gone. A null in the patch is stored as null and does not
// remove the key.
TEST(LocalInventory, ShallowMergeOfLotsAndBeans) {
  struct Case {
    const char* stored;
    const char* patch;
    const char* expected_data;  // null: the command fails with `error`
    // May contain `%s`, filled in below with "lot" or "bean", as in "parsing current lot data".
    const char* error;
  };
  // The stored text is rewritten even by an empty patch: keys come out sorted, 1.50 becomes 1.5,
  // and of a repeated key the last value wins.
  const Case cases[] = {
      {R"({"z":1,"a":{"x":1},"n":"keep","w":1.50})", R"({"notes":null,"a":{"y":2}})",
       R"({"a":{"y":2},"n":"keep","notes":null,"w":1.5,"z":1})", nullptr},
      {R"({ "b" : 1 , "b" : 2 })", R"({})", R"({"b":2})", nullptr},
      {R"([1,2])", R"({"a":1})", nullptr, "parsing current %s data"},
      {R"({"a":1})", R"([1])", nullptr, "parsing patch json"},
      {R"({"a":1})", R"(nope)", nullptr, "parsing patch json"},
  };
  for (const char* kind : {"lot", "bean"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind) + " " + c.stored + " + " + c.patch);
      // A new database per case lets the uuid 'u' be reused and keeps the outbox down to this
      // case's event.
      RecordsHarness h;
      const bool lot = std::string(kind) == "lot";
      const char* table = lot ? "dry_inventory" : "beans";
      h.exec(std::string("INSERT INTO ") + table +
             " (local_uuid, id, data, sync_status, created_at, updated_at) VALUES ('u', 5, '" + c.stored +
             "', 'synced', 1, 1)");
      Json args{{"patchJson", c.patch}, {"outboxPayload", "op"}};
      args[lot ? "lotLocalUuid" : "beanLocalUuid"] = "u";
      const std::string command = lot ? "inventory_lot_update_local" : "inventory_beans_update_local";
      if (c.expected_data) {
        auto answer = h.ok(command, args);
        // The row stays 'synced' and keeps its cloud id and creation time; it is the queued event
        // that marks the change as undelivered.
        EXPECT_EQ(h.query(std::string("SELECT data, id, sync_status, created_at FROM ") + table),
                  Json::array({Json::array({c.expected_data, 5, "synced", 1})}));
        EXPECT_GT(h.scalar(std::string("SELECT updated_at FROM ") + table), 1);
        // There is no WHERE here, so the comparison also proves that exactly one event was queued.
        EXPECT_EQ(h.query("SELECT event_uuid, event_type, local_uuid FROM sync_outbox"),
                  Json::array({Json::array({answer["didadir_event_uuid"], lot ? "lot.update" : "bean.upsert", "u"})}));
      } else {
        char expected[64];
        // Messages without `%s` simply ignore the extra argument.
        std::snprintf(expected, sizeof expected, c.error, kind);
        EXPECT_EQ(h.err(command, args), expected);
        EXPECT_EQ(h.scalar(std::string("SELECT data FROM ") + table), c.stored);
        EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM sync_outbox"), 0);
      }
    }
  }
  RecordsHarness h;
  EXPECT_EQ(h.err("inventory_lot_update_local", {{"lotLocalUuid", "none"}, {"patchJson", "{}"}, {"outboxPayload", "p"}}),
            "Lot not found");
  EXPECT_EQ(h.err("inventory_beans_update_local", {{"beanLocalUuid", "none"}, {"patchJson", "{}"}, {"outboxPayload", "p"}}),
            "Bean not found");
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM sync_outbox"), 0);
}

// Both commands store the larger of zero and balance minus grams: 1500 less 2000 gives 0.0, and
// 1500 less 250.5 gives 1249.5.
TEST(LocalInventory, WriteOffAndDepletionLowerTheBalanceNeverBelowZero) {
  struct Case {
    const char* stored;
    Json grams;
    const char* expected;  // stored data afterwards; null: refused with `error`, data unchanged
    const char* error;
  };
  // The balance is written back as a floating-point number, so taking 0 from 1500 still changes
  // the text to 1500.0. The string "1500" counts as a number, while "1500 g", null and a missing
  // balance end at 0.0.
  const Case cases[] = {
      {R"({"weight_balance":1500,"b":1,"a":2})", 0, R"({"a":2,"b":1,"weight_balance":1500.0})", nullptr},
      {R"({"weight_balance":1500})", 2000, R"({"weight_balance":0.0})", nullptr},
      {R"({"weight_balance":1500})", 250.5, R"({"weight_balance":1249.5})", nullptr},
      {R"({"weight_balance":"1500"})", 500, R"({"weight_balance":1000.0})", nullptr},
      {R"({"weight_balance":"1500 g"})", 1, R"({"weight_balance":0.0})", nullptr},
      {R"({"weight_balance":null})", 1, R"({"weight_balance":0.0})", nullptr},
      {R"({"other":true})", 1, R"({"other":true,"weight_balance":0.0})", nullptr},
      {R"({"weight_balance":1500})", -100, nullptr, "weight must be a finite number of grams, zero or more"},
      {R"([1500])", 1, nullptr, "parsing lot data"},
  };
  for (const char* command : {"inventory_lot_writeoff_local", "inventory_lot_deplete_local"}) {
    const bool writeoff = std::string(command) == "inventory_lot_writeoff_local";
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(command) + " " + c.stored + " - " + c.grams.dump());
      RecordsHarness h;
      h.exec(std::string("INSERT INTO dry_inventory (local_uuid, data, created_at, updated_at) VALUES ('u', '") +
             c.stored + "', 1, 1)");
      Json args{{"lotLocalUuid", "u"}, {"weightGrams", c.grams}};
      // Only the write-off gets a payload, because only it queues an event; a depletion stays
      // local.
      if (writeoff) args["outboxPayload"] = "wo";
      if (c.expected) {
        auto answer = h.ok(command, args);
        EXPECT_EQ(h.scalar("SELECT data FROM dry_inventory"), c.expected);
        // Holds for the case of 0 grams too: the row is stamped even when the balance keeps its
        // value.
        EXPECT_GT(h.scalar("SELECT updated_at FROM dry_inventory"), 1);
        if (writeoff) {
          EXPECT_EQ(h.query("SELECT event_uuid, event_type, payload, local_uuid FROM sync_outbox"),
                    Json::array({Json::array({answer["didadir_event_uuid"], "lot.writeoff", "wo", "u"})}));
        } else {
          EXPECT_TRUE(answer.is_null());
          EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM sync_outbox"), 0);
        }
      } else {
        EXPECT_EQ(h.err(command, args), c.error);
        // Were a negative weight let through, taking away -100 would raise the balance from 1500
        // to 1600.
        EXPECT_EQ(h.scalar("SELECT data FROM dry_inventory"), c.stored);
        EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM sync_outbox"), 0);
      }
    }
    RecordsHarness h;
    Json args{{"lotLocalUuid", "none"}, {"weightGrams", 1}, {"outboxPayload", "p"}};
    EXPECT_EQ(h.err(command, args), "Lot not found");
  }
}

// An empty status is a value and is stored as such; null or a left-out argument removes the key.
TEST(LocalInventory, RoastStatusIsSetAndCleared) {
  RecordsHarness h;
  h.exec(R"(INSERT INTO dry_inventory (local_uuid, data, created_at, updated_at) VALUES ('u', '{"z":1, "a":2}', 1, 1))");
  EXPECT_TRUE(h.ok("inventory_lot_set_status_local", {{"lotLocalUuid", "u"}, {"status", ""}}).is_null());
  EXPECT_EQ(lot_data(h, "u"), R"({"a":2,"roast_status":"","z":1})");
  h.ok("inventory_lot_set_status_local", {{"lotLocalUuid", "u"}, {"status", "roasting"}});
  EXPECT_EQ(lot_data(h, "u"), R"({"a":2,"roast_status":"roasting","z":1})");
  h.ok("inventory_lot_set_status_local", {{"lotLocalUuid", "u"}, {"status", nullptr}});
  EXPECT_EQ(lot_data(h, "u"), R"({"a":2,"z":1})");
  // Clearing a status that is already gone succeeds and leaves the data as it was.
  h.ok("inventory_lot_set_status_local", {{"lotLocalUuid", "u"}});
  EXPECT_EQ(lot_data(h, "u"), R"({"a":2,"z":1})");
  // An unknown lot is no error here, unlike in the update, write-off, depletion and delete
  // commands.
  EXPECT_TRUE(h.ok("inventory_lot_set_status_local", {{"lotLocalUuid", "nobody"}, {"status", "x"}}).is_null());
  // An array has no keys to set a status on, so the command must refuse it.
  h.exec("UPDATE dry_inventory SET data = '[1]'");
  EXPECT_EQ(h.err("inventory_lot_set_status_local", {{"lotLocalUuid", "u"}, {"status", "x"}}), "parsing lot data");
  // None of the status changes above queued an event.
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM sync_outbox"), 0);
}

TEST(LocalInventory, SoftDeleteHidesTheLotAndQueuesItsEvent) {
  RecordsHarness h;
  auto lot = add_lot(h, R"({"weight_balance":10})");
  auto answer = h.ok("inventory_lot_delete_local", {{"lotLocalUuid", lot}, {"outboxPayload", "del"}});
  EXPECT_EQ(h.ok("inventory_dry_inventory_list"), Json::array());
  // The comparison gives 1 when the deletion and the update carry the same time stamp.
  EXPECT_EQ(h.query("SELECT deleted_at = updated_at, sync_status FROM dry_inventory"),
            Json::parse(R"([[1, "pending_push"]])"));
  EXPECT_EQ(h.query("SELECT event_type, local_uuid FROM sync_outbox WHERE event_uuid = '" +
                    answer["didadir_event_uuid"].get<std::string>() + "'"),
            Json::array({Json::array({"lot.delete", lot})}));
  // A soft-deleted lot is still found by the other commands.
  h.ok("inventory_lot_deplete_local", {{"lotLocalUuid", lot}, {"weightGrams", 4}});
  // 10 less 4 leaves 6.0, so a depletion reaches the lot although the list hides it.
  EXPECT_EQ(lot_data(h, lot), R"({"weight_balance":6.0})");

  EXPECT_EQ(h.err("inventory_lot_delete_local", {{"lotLocalUuid", "nobody"}, {"outboxPayload", "del"}}),
            "Lot not found");
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM sync_outbox WHERE local_uuid = 'nobody'"), 0);
}

// Discarding erases a lot that the cloud does not know, along with its traces. It differs from the
// soft delete, which keeps the row and queues an event.
TEST(LocalInventory, DiscardRemovesAnUnsyncedLotWithItsEventsAndLedger) {
  RecordsHarness h;
  auto lot = add_lot(h, "{}");
  // A second lot as control: its ledger row and receive event are the ones still counted after the
  // discard.
  auto kept = add_lot(h, "{}");
  // Gives the lot a second event, so the discard has to remove more than the one from receiving.
  h.ok("inventory_lot_update_local", {{"lotLocalUuid", lot}, {"patchJson", "{}"}, {"outboxPayload", "u"}});
  EXPECT_TRUE(h.ok("inventory_lot_discard_local", {{"lotLocalUuid", lot}}).is_null());
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM dry_inventory WHERE local_uuid = '" + lot + "'"), 0);
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM sync_outbox WHERE local_uuid = '" + lot + "'"), 0);
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM inventory_transactions"), 1);
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM sync_outbox"), 1);

  // A synced lot is refused and nothing goes.
  h.exec("UPDATE dry_inventory SET id = 77 WHERE local_uuid = '" + kept + "'");
  // A cloud id on the row is what makes the lot count as synced; its receive event is still
  // pending at this point.
  EXPECT_EQ(h.err("inventory_lot_discard_local", {{"lotLocalUuid", kept}}),
            "Lot has already synced; cloud-side delete is required");
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM dry_inventory"), 1);
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM sync_outbox"), 1);
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM inventory_transactions"), 1);

  // An unknown lot answers null and takes its stray pending events with it.
  h.ok("inventory_outbox_enqueue_generic", {{"eventType", "x"}, {"payloadJson", "{}"}, {"localUuid", "ghost"}});
  EXPECT_TRUE(h.ok("inventory_lot_discard_local", {{"lotLocalUuid", "ghost"}}).is_null());
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM sync_outbox WHERE local_uuid = 'ghost'"), 0);
}

TEST(LocalInventory, CloudIdOfALotIsFoundAfterItsSoftDelete) {
  RecordsHarness h;
  auto answer = h.ok("inventory_receive_local", {{"lotData", "{}"}, {"outboxPayload", "{}"}});
  const std::string lot = answer["lot_local_uuid"];
  auto find = [&](const std::string& uuid) {
    return h.ok("inventory_lot_find_cloud_id_by_local_uuid", {{"lotLocalUuid", uuid}});
  };
  // Null until the receive event completes and brings the cloud id. An unknown lot also answers
  // null, so the caller cannot tell the two apart.
  EXPECT_TRUE(find(lot).is_null());
  h.ok("inventory_lot_delete_local", {{"lotLocalUuid", lot}, {"outboxPayload", "{}"}});
  // The receive completes after the delete: the hidden lot takes the id and is still found.
  h.ok("inventory_outbox_complete",
       {{"eventUuid", answer["didadir_event_uuid"]}, {"cloudId", 5123}, {"resultJson", "{}"}});
  EXPECT_EQ(h.ok("inventory_dry_inventory_list", Json::object()), Json::array());
  EXPECT_EQ(find(lot), 5123);
  EXPECT_TRUE(find("nobody").is_null());
}

}  // namespace
}  // namespace quillmor::testing
