/*
 * Lets a page read, settle and add to the queue of local changes waiting to be sent to the cloud.
 * Handlers that work on the database read their arguments first and then run a function from
 * `records` under the database lock; the pending list is answered from a snapshot instead. The
 * lease handlers touch no database and share one in-memory lease. A draining page names its
 * account, takes the lease, lists the pending events and then reports each one as completed or
 * failed.
 */
#include "commands/inventory_outbox.hpp"

#include <memory>
#include <string>
#include <vector>

#include "commands/db_command.hpp"
#include "commands/outbox_lease.hpp"
#include "lib/app.hpp"
#include "lib/args.hpp"
#include "lib/clock.hpp"
#include "lib/uuid.hpp"
#include "records/outbox.hpp"
#include "records/sync_account.hpp"

namespace quillmor::commands {

void register_outbox_commands(CommandTable& table) {
  table.add("inventory_outbox_pending", CommandClass::long_answer, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    return answer_from_snapshot(call, *database, [](sqlite3* conn) { return records::list_pending_outbox_text(conn); });
  });
  table.add("inventory_outbox_complete", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto event_uuid = arg<std::string>(call, "eventUuid");
    auto cloud_id = optional_arg<std::int64_t>(call, "cloudId");
    auto result_json = arg<std::string>(call, "resultJson");
    return with_lock(*database, [&](sqlite3* conn) {
      return status_answer(records::complete_outbox_event(conn, event_uuid, cloud_id, result_json));
    });
  });
  table.add("inventory_outbox_fail", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto event_uuid = arg<std::string>(call, "eventUuid");
    auto error = arg<std::string>(call, "error");
    // false for a failure the cloud may get over by itself (a 5xx answer): the error is kept, the
    // event's tries are not used up.
    auto counts_as_try = optional_arg<bool>(call, "countsAsTry").value_or(true);
    return with_lock(*database, [&](sqlite3* conn) {
      // Only an explicit false takes the second branch; a caller that leaves countsAsTry out has
      // the failure counted.
      return status_answer(counts_as_try ? records::record_outbox_failure(conn, event_uuid, error)
                                         : records::record_outbox_error(conn, event_uuid, error));
    });
  });
  table.add("inventory_outbox_reset_attempts", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    return with_lock(*database, [&](sqlite3* conn) { return status_answer(records::reset_outbox_attempts(conn)); });
  });
  table.add("inventory_outbox_reset_one", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto event_uuid = arg<std::string>(call, "eventUuid");
    return with_lock(*database,
                     [&](sqlite3* conn) { return status_answer(records::reset_one_outbox_event(conn, event_uuid)); });
  });
  table.add("inventory_outbox_discard_one", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto event_uuid = arg<std::string>(call, "eventUuid");
    return with_lock(*database,
                     [&](sqlite3* conn) { return status_answer(records::discard_outbox_event(conn, event_uuid)); });
  });
  table.add("inventory_outbox_enqueue_generic", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto event_type = arg<std::string>(call, "eventType");
    auto payload = arg<std::string>(call, "payloadJson");
    auto local_uuid = optional_arg<std::string>(call, "localUuid");
    return with_lock(*database, [&](sqlite3* conn) -> Result<Value> {
      // The id is made here and handed back, so the caller can name the event in later complete,
      // fail or reset calls.
      auto event_uuid = new_uuid_v4();
      // A failed insert returns before the answer is built, so a uuid is answered only for an
      // event that was queued.
      if (auto s = records::enqueue_outbox_event(conn, event_uuid, event_type, payload, local_uuid, now_ms()); !s) {
        return s.error();
      }
      return records::respond_event_uuid(event_uuid);
    });
  });
  // The page names the cloud account it is connected to before it pulls or drains.
  table.add("inventory_outbox_use_account", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto account = arg<std::string>(call, "account");
    auto take = optional_arg<bool>(call, "take").value_or(true);
    std::vector<records::AccountAlias> aliases;
    // Leaving aliases out, or passing something other than an array, gives an empty list. A
    // malformed entry inside an array refuses the whole call before the database is touched: in
    // [{"host":"a","name":"b"},{"host":"c"}] the second entry's name falls back to null, which is
    // not a string.
    if (auto found = call.args.find("aliases"); found != call.args.end() && found->is_array()) {
      for (const auto& alias : *found) {
        if (!alias.is_object() || !alias.value("host", Json()).is_string() || !alias.value("name", Json()).is_string()) {
          return Error("each alias needs a host and a name").context("choosing the account");
        }
        aliases.push_back({alias["host"].get<std::string>(), alias["name"].get<std::string>()});
      }
    }
    auto answer =
        with_lock(*database, [&](sqlite3* conn) { return records::use_sync_account(conn, account, aliases, take); });
    // Every page on this core follows the account the tables now hold.
    if (answer && call.app && ((*answer)["switched"].get<bool>() || (*answer)["previous"].is_null())) {
      // Reached when the account switched or when there was no previous one. Naming the account
      // already in use again emits nothing, and neither does a call without an app.
      Value payload = Value::object();
      payload["account"] = account;
      call.app->events.emit("sync:account-changed", payload);
    }
    return answer;
  });

  // One drain per core: the lease belongs to this command table, so to this core and its run.
  auto lease = std::make_shared<OutboxDrainLease>();
  // Both lease handlers copy the shared_ptr, so they act on the same lease, and it lives as long
  // as either handler does.
  table.add("inventory_outbox_lease", CommandClass::sync, [lease](Call& call) -> Result<Value> {
    auto holder = arg<std::string>(call, "holder");
    auto ttl_ms = arg<std::int64_t>(call, "ttlMs");
    Value answer = Value::object();
    // A refusal is a normal answer with granted set to false, not an error. With now at 1,000,000
    // and a ttl of 900,000 the cap of 600,000 applies, so the lease runs out at 1,600,000: another
    // holder is refused at 1,599,999 and granted at 1,600,000.
    answer["granted"] = lease->acquire(holder, now_ms(), ttl_ms);
    return answer;
  });
  table.add("inventory_outbox_lease_release", CommandClass::sync, [lease](Call& call) -> Result<Value> {
    // The answer is null whether or not the caller still held the lease, so a late release cannot
    // end a lease that has passed to another page.
    lease->release(arg<std::string>(call, "holder"));
    return Value(nullptr);
  });
}

}  // namespace quillmor::commands
