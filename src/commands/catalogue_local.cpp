/*
 * Stores suppliers and beans created or edited on this machine and queues an outbox event for each
 * change. The commands read their arguments, take the database lock and pass the connection to
 * create_local or update_bean. Both write the row and its event in one transaction, linked by the
 * row's local uuid. The answer carries the event's uuid, and for a new row also its local uuid, so
 * the page can refer to both.
 */
#include "commands/db_command.hpp"
#include "commands/json_document.hpp"
#include "commands/local_changes.hpp"
#include "commands/records_db.hpp"
#include "db/statement.hpp"
#include "lib/args.hpp"
#include "lib/uuid.hpp"

namespace quillmor::commands {
namespace {

// What differs between the kinds of record create_local can insert. Each insert_sql must take the
// same three parameters: local uuid, data text and time.
struct CreateKind {
  const char* insert_sql;
  const char* insert_phrase;
  const char* event_type;
};

// ?3 is used twice, so a new row has equal creation and update times. The id starts as NULL, and
// the row is known by its local_uuid.
constexpr CreateKind kSupplier{
    "INSERT INTO suppliers (local_uuid, id, data, sync_status, created_at, updated_at) "
    "VALUES (?1, NULL, ?2, 'pending_push', ?3, ?3)",
    "inserting local supplier", "supplier.upsert"};
constexpr CreateKind kBean{
    "INSERT INTO beans (local_uuid, id, data, sync_status, created_at, updated_at) "
    "VALUES (?1, NULL, ?2, 'pending_push', ?3, ?3)",
    "inserting local bean row", "bean.upsert"};

// The row and its event are one transaction: a failed enqueue leaves no row that would never
// sync, and the page's retry cannot create a duplicate.
Result<Value> create_local(sqlite3* conn, const CreateKind& kind, const std::string& data, const std::string& payload) {
  // Both uuids and the time are fixed before the transaction, so the row, its event and the answer
  // all carry the same values.
  const auto event_uuid = new_uuid_v4();
  const auto now = db::now_ms();
  const auto local_uuid = new_uuid_v4();
  return in_transaction(conn, "starting txn", "committing txn", [&]() -> Result<Value> {
    auto insert = db::Statement::prepare(conn, kind.insert_sql);
    if (!insert) return Error(insert.error()).context(kind.insert_phrase);
    if (auto s = insert->bind(1, local_uuid).bind(2, data).bind(3, now).run(); !s) {
      return Error(s.error()).context(kind.insert_phrase);
    }
    // The payload is the page's own text and is queued as given; it is not built from `data`.
    if (auto s = enqueue_outbox_event(conn, event_uuid, kind.event_type, payload, local_uuid, now); !s) return s.error();
    Value answer = Value::object();
    answer["local_uuid"] = local_uuid;
    answer["didadir_event_uuid"] = event_uuid;
    return answer;
  });
}

// Applies a patch to the stored bean instead of replacing it: the row is loaded, merged in memory
// and written back whole. Reading inside the transaction ties the merge to the data that it
// overwrites.
Result<Value> update_bean(sqlite3* conn, const std::string& bean_uuid, const std::string& patch_json,
                          const std::string& payload) {
  const auto event_uuid = new_uuid_v4();
  const auto now = db::now_ms();
  return in_transaction(conn, "starting txn", "committing txn", [&]() -> Result<Value> {
    auto load = db::Statement::prepare(conn, "SELECT data FROM beans WHERE local_uuid = ?1");
    if (!load) return Error(load.error()).context("loading bean for update");
    auto row = load->bind(1, bean_uuid).step();
    if (!row) return Error(row.error()).context("loading bean for update");
    // The step worked but found no row. Leaving here means that no event is queued for a bean that
    // does not exist.
    if (!*row) return Error("Bean not found");
    // Both texts must parse as objects before the merge, so a bad patch ends the update with the
    // stored data unchanged.
    auto bean = parse_object(load->text(0));
    if (!bean) return Error("stored bean data is not a JSON object").context("parsing current bean data");
    auto patch = parse_object(patch_json);
    if (!patch) return Error("patch is not a JSON object").context("parsing patch json");
    merge_shallow(*bean, *patch);
    auto text = dump_document(*bean);
    if (!text) return Error(text.error()).context("serialising merged bean data");
    auto write = db::Statement::prepare(conn, "UPDATE beans SET data = ?2, updated_at = ?3 WHERE local_uuid = ?1");
    if (!write) return Error(write.error()).context("writing updated bean");
    if (auto s = write->bind(1, bean_uuid).bind(2, *text).bind(3, now).run(); !s) {
      return Error(s.error()).context("writing updated bean");
    }
    if (auto s = enqueue_outbox_event(conn, event_uuid, "bean.upsert", payload, bean_uuid, now); !s) return s.error();
    return respond_event_uuid(event_uuid);
  });
}

}  // namespace

// Sits outside the unnamed namespace so that other files can build the same answer. create_local
// makes its own because it also returns the row's uuid.
Value respond_event_uuid(const std::string& event_uuid) {
  Value answer = Value::object();
  answer["didadir_event_uuid"] = event_uuid;
  return answer;
}

void register_catalogue_local_commands(CommandTable& table) {
  table.add("inventory_suppliers_create_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto data = arg<std::string>(call, "supplierData");
    auto payload = arg<std::string>(call, "outboxPayload");
    // The lambda refers to this handler's locals, so it has to run before with_lock returns. The
    // same holds for the two commands below.
    return with_lock(*database, [&](sqlite3* conn) { return create_local(conn, kSupplier, data, payload); });
  });
  table.add("inventory_beans_create_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto data = arg<std::string>(call, "beanData");
    auto payload = arg<std::string>(call, "outboxPayload");
    return with_lock(*database, [&](sqlite3* conn) { return create_local(conn, kBean, data, payload); });
  });
  table.add("inventory_beans_update_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto bean_uuid = arg<std::string>(call, "beanLocalUuid");
    // Holds only the fields to change, whereas the create commands take the whole record as text.
    auto patch = arg<std::string>(call, "patchJson");
    auto payload = arg<std::string>(call, "outboxPayload");
    return with_lock(*database, [&](sqlite3* conn) { return update_bean(conn, bean_uuid, patch, payload); });
  });
}

}  // namespace quillmor::commands
