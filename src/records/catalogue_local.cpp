/*
 * Stores new suppliers and beans, and edits to beans, and queues an outbox event for each. Both
 * creates go through create_local and differ only in the CreateKind they hand it. An update
 * instead loads the stored JSON, merges the patch in memory and writes the whole document back.
 * The event payload comes ready-made from the caller and is passed on without being compared with
 * the stored data.
 */
#include "records/catalogue_local.hpp"

#include "db/database.hpp"
#include "db/statement.hpp"
#include "lib/clock.hpp"
#include "lib/uuid.hpp"
#include "records/json_document.hpp"
#include "records/outbox.hpp"
#include "records/transaction.hpp"

namespace quillmor::records {
namespace {

// Each insert must take the same parameters, as create_local passes them in one order for both
// kinds: ?1 the local uuid, ?2 the document, ?3 the time, used for both created_at and updated_at.
struct CreateKind {
  const char* insert_sql;
  const char* insert_phrase;
  const char* event_type;
};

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
  // The ids and the time are fixed before the transaction starts; the row and its event share the
  // same time and local uuid.
  const auto event_uuid = new_uuid_v4();
  const auto now = now_ms();
  const auto local_uuid = new_uuid_v4();
  return in_transaction(conn, "starting txn", "committing txn", [&]() -> Result<Value> {
    if (auto s = db::run(conn, kind.insert_phrase, kind.insert_sql, local_uuid, data, now); !s) return s.error();
    if (auto s = enqueue_outbox_event(conn, event_uuid, kind.event_type, payload, local_uuid, now); !s)
      return s.error();
    Value answer = Value::object();
    answer["local_uuid"] = local_uuid;
    answer["didadir_event_uuid"] = event_uuid;
    return answer;
  });
}

}  // namespace

Result<Value> create_local_supplier(sqlite3* conn, const std::string& data, const std::string& payload) {
  return create_local(conn, kSupplier, data, payload);
}

Result<Value> create_local_bean(sqlite3* conn, const std::string& data, const std::string& payload) {
  return create_local(conn, kBean, data, payload);
}

Result<Value> update_local_bean(sqlite3* conn, const std::string& bean_uuid, const std::string& patch_json,
                                const std::string& payload) {
  const auto event_uuid = new_uuid_v4();
  const auto now = now_ms();
  return in_transaction(conn, "starting txn", "committing txn", [&]() -> Result<Value> {
    auto load = db::Statement::prepare(conn, "SELECT data FROM beans WHERE local_uuid = ?1");
    if (!load) return Error(load.error()).context("loading bean for update");
    auto row = load->bind(1, bean_uuid).step();
    if (!row) return Error(row.error()).context("loading bean for update");
    // An unknown uuid ends here, before anything is written or queued.
    if (!*row) return Error("Bean not found");
    auto bean = parse_object(load->text(0));
    if (!bean) return Error(bean.error()).context("stored bean data is not readable").context("parsing current bean data");
    // The patch must be a JSON object like the stored document, since the merge goes through it
    // key by key.
    auto patch = parse_object(patch_json);
    if (!patch) return Error(patch.error()).context("patch is not a readable JSON object").context("parsing patch json");
    merge_shallow(*bean, *patch);
    auto text = dump_document(*bean);
    if (!text) return Error(text.error()).context("serialising merged bean data");
    // Only the document and its time change; sync_status keeps its value.
    if (auto s = db::run(conn, "writing updated bean",
                         "UPDATE beans SET data = ?2, updated_at = ?3 WHERE local_uuid = ?1", bean_uuid, *text, now);
        !s)
      return s.error();
    if (auto s = enqueue_outbox_event(conn, event_uuid, "bean.upsert", payload, bean_uuid, now); !s) return s.error();
    return respond_event_uuid(event_uuid);
  });
}

}  // namespace quillmor::records
