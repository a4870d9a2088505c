/*
 * Makes one statement inside a records command fail and checks that the command then leaves the
 * database as it found it. Each case gets a new Fixture, and a trigger built by refuse blocks one
 * kind of write on one table. The test compares snapshots of the tables from before and after the
 * failed call, then drops the trigger and repeats the call to show that it works otherwise. A new
 * command that writes several rows belongs in the case table, and any new table it writes belongs
 * in snapshot.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/records_harness.hpp"

namespace quillmor::testing {
namespace {

// Everything a records command may write.
Json snapshot(RecordsHarness& h) {
  Json all = Json::object();
  // A table missing from this list is not compared, so partial writes to it would go unnoticed.
  for (const char* table : {"beans", "suppliers", "warehouse_locations", "dry_inventory", "inventory_transactions",
                            "sync_outbox", "schedules", "coffee_profiles", "cuppings", "roasts"}) {
    // Rows are compared by position. Sorting by the first column gives both snapshots the same
    // order.
    all[table] = h.query(std::string("SELECT * FROM ") + table + " ORDER BY 1");
  }
  return all;
}

// A lot with stock, a bean, and a local schedule that reserved from the lot.
struct Fixture {
  RecordsHarness h;
  std::string lot;
  std::string bean;
  // The event queued by receiving the lot. It is still pending, so the outbox completion case has
  // something to complete.
  std::string receive_event;
  std::int64_t schedule_num = 0;

  // The order matters: the schedule names the lot by the uuid that receiving it returned. The bean
  // is independent of both and serves the bean update case.
  Fixture() {
    auto received = h.ok("inventory_receive_local", {{"lotData", R"({"weight_balance":5000})"}, {"outboxPayload", "r"}});
    lot = received["lot_local_uuid"];
    receive_event = received["didadir_event_uuid"];
    bean = h.ok("inventory_beans_create_local", {{"beanData", "{}"}, {"outboxPayload", "b"}})["local_uuid"];
    Json input{{"dry_inventory_id", -1}, {"dry_inventory_local_uuid", lot}, {"green_weight_kg", 1.5},
               {"scheduled_date", "2026-12-14"}};
    schedule_num = h.ok("schedules_create_local", {{"input", input}, {"outboxPayload", "s"}})["schedule"]["local_num"];
  }
};

// RAISE(ABORT) makes the statement fail, but SQLite then undoes that statement alone and keeps
// what the same transaction wrote earlier. Removing those earlier writes is left to the command's
// own rollback, which is what the test checks. The trigger name is fixed because the test drops it
// by that name.
std::string refuse(const char* when, const char* table) {
  return std::string("CREATE TRIGGER injected_fault BEFORE ") + when + " ON " + table +
         " BEGIN SELECT RAISE(ABORT, 'injected fault'); END";
}

TEST(FaultInjection, AFailingStatementLeavesNothingOfTheCommand) {
  struct Case {
    const char* name;
    std::string trigger;
    // A function and not a plain value, because the uuids and the schedule number exist only once
    // the case's Fixture has been built.
    std::function<Json(const Fixture&)> args;
    const char* command;
    // The full error text expected, which names the step that failed. It shows that the command
    // got as far as the blocked write and was not turned down earlier, for example over its
    // arguments.
    const char* error;
  };
  // Receiving, scheduling and cancelling appear twice, once with the event blocked and once with
  // the ledger row, so each is interrupted at two different writes. Discarding a lot is stopped at
  // its delete, and completion at the update of the outbox row.
  const Case cases[] = {
      {"receive, event refused", refuse("INSERT", "sync_outbox"),
       [](const Fixture&) { return Json{{"lotData", "{}"}, {"outboxPayload", "p"}}; }, "inventory_receive_local",
       "enqueueing outbox event"},
      {"receive, ledger refused", refuse("INSERT", "inventory_transactions"),
       [](const Fixture&) { return Json{{"lotData", "{}"}, {"outboxPayload", "p"}}; }, "inventory_receive_local",
       "inserting inventory_transaction row"},
      {"supplier create", refuse("INSERT", "sync_outbox"),
       [](const Fixture&) { return Json{{"supplierData", "{}"}, {"outboxPayload", "p"}}; },
       "inventory_suppliers_create_local", "enqueueing outbox event"},
      {"bean create", refuse("INSERT", "sync_outbox"),
       [](const Fixture&) { return Json{{"beanData", "{}"}, {"outboxPayload", "p"}}; }, "inventory_beans_create_local",
       "enqueueing outbox event"},
      {"bean update", refuse("INSERT", "sync_outbox"),
       [](const Fixture& f) { return Json{{"beanLocalUuid", f.bean}, {"patchJson", R"({"a":1})"}, {"outboxPayload", "p"}}; },
       "inventory_beans_update_local", "enqueueing outbox event"},
      {"lot update", refuse("INSERT", "sync_outbox"),
       [](const Fixture& f) { return Json{{"lotLocalUuid", f.lot}, {"patchJson", R"({"a":1})"}, {"outboxPayload", "p"}}; },
       "inventory_lot_update_local", "enqueueing outbox event"},
      {"write-off", refuse("INSERT", "sync_outbox"),
       [](const Fixture& f) { return Json{{"lotLocalUuid", f.lot}, {"weightGrams", 100}, {"outboxPayload", "p"}}; },
       "inventory_lot_writeoff_local", "enqueueing outbox event"},
      {"soft delete", refuse("INSERT", "sync_outbox"),
       [](const Fixture& f) { return Json{{"lotLocalUuid", f.lot}, {"outboxPayload", "p"}}; },
       "inventory_lot_delete_local", "enqueueing outbox event"},
      {"discard", refuse("DELETE", "dry_inventory"),
       [](const Fixture& f) { return Json{{"lotLocalUuid", f.lot}}; }, "inventory_lot_discard_local",
       "deleting local lot"},
      {"schedule create, event refused", refuse("INSERT", "sync_outbox"),
       [](const Fixture& f) {
         // The fixture's schedule already reserved from this lot, so the rollback must undo the
         // new reservation and leave the older one as it was.
         return Json{{"input", {{"dry_inventory_id", -1}, {"dry_inventory_local_uuid", f.lot}, {"green_weight_kg", 2},
                                {"scheduled_date", "2026-12-15"}}},
                     {"outboxPayload", "p"}};
       },
       "schedules_create_local", "enqueueing outbox event"},
      {"schedule create, reservation refused", refuse("INSERT", "inventory_transactions"),
       [](const Fixture& f) {
         // The input is the same as in the previous case, but here the ledger row is blocked, so
         // the error names the reservation step.
         return Json{{"input", {{"dry_inventory_id", -1}, {"dry_inventory_local_uuid", f.lot}, {"green_weight_kg", 2},
                                {"scheduled_date", "2026-12-15"}}},
                     {"outboxPayload", "p"}};
       },
       "schedules_create_local", "inserting roast_scheduled ledger row"},
      {"weigh-out", refuse("INSERT", "sync_outbox"),
       [](const Fixture& f) { return Json{{"scheduleLocalNum", f.schedule_num}, {"actualGreenKg", 1.4}}; },
       "schedules_mark_weighed_local", "enqueueing outbox event"},
      {"weigh-in", refuse("INSERT", "sync_outbox"),
       [](const Fixture& f) { return Json{{"scheduleLocalNum", f.schedule_num}, {"roastedWeightKg", 1.2}}; },
       "schedules_weigh_in_roasted_local", "enqueueing outbox event"},
      {"cancel, event refused", refuse("INSERT", "sync_outbox"),
       [](const Fixture& f) { return Json{{"scheduleLocalNum", f.schedule_num}}; }, "schedules_cancel_release_local",
       "enqueueing outbox event"},
      {"cancel, release row refused", refuse("INSERT", "inventory_transactions"),
       [](const Fixture& f) { return Json{{"scheduleLocalNum", f.schedule_num}}; }, "schedules_cancel_release_local",
       "inserting roast_unscheduled ledger row"},
      {"coffee profile create", refuse("INSERT", "sync_outbox"),
       [](const Fixture&) { return Json{{"input", {{"name", "n"}}}, {"outboxPayload", "p"}}; },
       "coffee_profiles_create_local", "enqueueing outbox event"},
      {"cupping create", refuse("INSERT", "sync_outbox"),
       [](const Fixture&) { return Json{{"input", Json::object()}, {"outboxPayload", "p"}}; }, "cuppings_create_local",
       "enqueueing outbox event"},
      {"outbox completion", refuse("UPDATE", "sync_outbox"),
       [](const Fixture& f) { return Json{{"eventUuid", f.receive_event}, {"cloudId", 5}, {"resultJson", "{}"}}; },
       "inventory_outbox_complete", "marking outbox completed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    auto args = c.args(f);
    // The trigger goes in after the fixture is built, because the fixture itself inserts into the
    // outbox and the ledger and would fail with it in place.
    f.h.exec(c.trigger);
    const auto before = snapshot(f.h);
    EXPECT_EQ(f.h.err(c.command, args), c.error);
    // Equality covers whole rows, so a changed balance or status counts as a leftover just as an
    // added row does.
    EXPECT_EQ(snapshot(f.h), before);
    // The same call succeeds once the fault is gone, so the failure was the injected one.
    f.h.exec("DROP TRIGGER injected_fault");
    // The same arguments can be used again because the failed call changed nothing they refer to.
    EXPECT_TRUE(f.h.call(c.command, args).ok);
  }
}

}  // namespace
}  // namespace quillmor::testing
