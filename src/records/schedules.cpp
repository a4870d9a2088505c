/*
 * Keeps roast schedules and the green coffee they reserve in SQLite, and writes an outbox event
 * for each create, weighing and cancel. A create draws a negative local number, then inserts the
 * schedule, takes weight from the lots, records each taking in the inventory_transactions ledger
 * and enqueues the event inside one in_transaction call. The ledger is the memory of a
 * reservation: a cancel finds the rows by the schedule's uuid, refunds the grams they recorded and
 * adds a release row for each lot. Positive numbers pass straight into the event payload; negative
 * ones are first resolved to a row.
 */
#include "records/schedules.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "db/database.hpp"
#include "db/statement.hpp"
#include "lib/clock.hpp"
#include "lib/uuid.hpp"
#include "records/json_document.hpp"
#include "records/lot_weight.hpp"
#include "records/outbox.hpp"
#include "records/row_mapper.hpp"
#include "records/transaction.hpp"

namespace quillmor::records {
namespace {

// The order is fixed by InputField, whose values index these entries: kGreenWeightKg is 3, the
// fourth entry here. A field added or moved in one list must be added or moved in the other. The
// entries flagged true are the ones create_local_schedule dereferences without a test.
constexpr std::array<FieldSpec, 13> kCreateInputFields{{
    {"dry_inventory_id", FieldKind::integer, true},
    {"dry_inventory_local_uuid", FieldKind::text},
    {"bean_name_snapshot", FieldKind::text},
    {"green_weight_kg", FieldKind::number, true},
    {"scheduled_date", FieldKind::text, true},
    {"scheduled_time", FieldKind::text},
    {"roaster_id", FieldKind::integer},
    {"assigned_user_id", FieldKind::integer},
    {"roast_profile_id", FieldKind::integer},
    {"roaster_name_snapshot", FieldKind::text},
    {"operator_name_snapshot", FieldKind::text},
    {"roast_profile_name_snapshot", FieldKind::text},
    {"batch_number", FieldKind::text},
}};
}  // namespace

// Defined outside the unnamed namespace because the header declares it extern; the field table it
// is built from stays private to this source.
const RecordShape kCreateScheduleInputShape{"CreateLocalScheduleInput", kCreateInputFields};

namespace {
// reservations_for reads these by bare position, the lot as text(0) and the weight as number(1),
// so the order here is part of that function.
constexpr std::array<FieldSpec, 2> kAllocationFields{{
    {"dry_inventory_local_uuid", FieldKind::text, true},
    {"weight_kg", FieldKind::number, true},
}};
}  // namespace

const RecordShape kScheduleAllocationShape{"ScheduleAllocation", kAllocationFields};

namespace {

// Positions in kCreateInputFields. The values are implicit, counting up from 0, so inserting a
// name in the middle shifts the ones after it.
enum InputField {
  kDryInventoryId,
  kLotLocalUuid,
  kBeanName,
  kGreenWeightKg,
  kScheduledDate,
  kScheduledTime,
  kRoasterId,
  kAssignedUserId,
  kRoastProfileId,
  kRoasterName,
  kOperatorName,
  kRoastProfileName,
  kBatchNumber,
};

// map_schedule reads these columns by position, 0 for local_uuid up to 21 for created_at, so both
// lists change together. The trailing space lets a caller append its WHERE clause directly.
constexpr const char* kScheduleColumns =
    "SELECT local_uuid, local_num, id, didadir_event_uuid, dry_inventory_id, bean_name_snapshot, green_weight_kg, "
    "scheduled_date, scheduled_time, roaster_id, assigned_user_id, roast_profile_id, roaster_name_snapshot, "
    "operator_name_snapshot, roast_profile_name_snapshot, batch_number, sync_status, weight_state, actual_green_kg, "
    "roast_status, actual_roasted_kg, created_at FROM schedules ";

// One LocalScheduleRow, or none when a stored value has a kind its key cannot take.
std::optional<Value> map_schedule(const db::Statement& stmt) {
  // The mapper fills this object as the chain runs, so the row must be declared before it and is
  // complete only after the last call.
  Value row = Value::object();
  RowMapper map(stmt, row);
  map.text("local_uuid", 0)
      .integer("local_num", 1)
      .optional_integer("id", 2)
      .optional_text("didadir_event_uuid", 3)
      .integer("dry_inventory_id", 4)
      .optional_text("bean_name_snapshot", 5)
      .real("green_weight_kg", 6)
      .text("scheduled_date", 7)
      .optional_text("scheduled_time", 8)
      .optional_integer("roaster_id", 9)
      .optional_integer("assigned_user_id", 10)
      .optional_integer("roast_profile_id", 11)
      .optional_text("roaster_name_snapshot", 12)
      .optional_text("operator_name_snapshot", 13)
      .optional_text("roast_profile_name_snapshot", 14)
      .optional_text("batch_number", 15)
      .text("sync_status", 16)
      .text("weight_state", 17)
      .optional_real("actual_green_kg", 18)
      .text("roast_status", 19)
      .optional_real("actual_roasted_kg", 20)
      .integer("created_at", 21);
  // One test after the whole chain covers all 22 columns. An empty result makes
  // list_unsynced_schedules fail as a whole instead of leaving the row out unnoticed.
  if (!map.ok()) return std::nullopt;
  return row;
}

// The two names an event can use for a schedule. cloud_id is empty while the id column is NULL,
// and name_schedule then falls back to the uuid.
struct ScheduleRef {
  std::string local_uuid;
  std::optional<std::int64_t> cloud_id;
};

// An unknown number is not an error here: it gives an empty optional inside a successful result.
// Callers therefore test twice, first for a failed query and then for a missing row, and word the
// second error themselves.
Result<std::optional<ScheduleRef>> find_schedule_by_local_num(sqlite3* conn, std::int64_t local_num) {
  auto stmt = db::Statement::prepare(conn, "SELECT local_uuid, id FROM schedules WHERE local_num = ?1");
  if (!stmt) return Error(stmt.error()).context("looking up schedule by local_num");
  auto row = stmt->bind(1, local_num).step();
  if (!row) return Error(row.error()).context("looking up schedule by local_num");
  if (!*row) return std::optional<ScheduleRef>();
  return std::optional<ScheduleRef>(ScheduleRef{stmt->text(0), stmt->optional_int64(1)});
}

Error local_schedule_not_found(std::int64_t n) { return Error("Local schedule not found: " + std::to_string(n)); }

// The cloud learns which schedule an event is about by its id once known, else by our uuid.
void name_schedule(Json& payload, const std::optional<std::int64_t>& cloud_id, const std::string& local_uuid) {
  if (cloud_id) {
    payload["schedule_id"] = *cloud_id;
  } else {
    payload["didadir_local_schedule_uuid"] = local_uuid;
  }
}

// Matches the key and value exactly as dump() writes them, with no space around the colon,
// wherever the pair stands in the object. The closing quote keeps one uuid from matching a longer
// text that begins with it. A v4 uuid has only hex digits and hyphens, so it brings no LIKE
// wildcards of its own.
std::string ledger_pattern(const std::string& schedule_uuid) {
  return "%\"schedule_local_uuid\":\"" + schedule_uuid + "\"%";
}

// The weight is in grams while schedules hold kilograms. The keys are a contract with later reads:
// ledger_pattern searches for schedule_local_uuid, and release_reservations takes the lot and the
// weight back out.
std::string ledger_data(const char* type, const std::string& lot_uuid, const std::string& schedule_uuid, double grams) {
  Value data = Value::object();
  data["type"] = type;
  data["didadir_local_dry_inventory_uuid"] = lot_uuid;
  data["schedule_local_uuid"] = schedule_uuid;
  data["weight"] = ledger_weight_json(grams);
  return data.dump();
}

// Every ledger row gets a fresh uuid and the status 'local_only', with neither a cloud id nor an
// event uuid. The link to its schedule lies only inside the data text.
Status insert_ledger_row(sqlite3* conn, const std::string& data, std::int64_t now, const char* phrase) {
  if (auto s = db::run(conn, phrase,
                       "INSERT INTO inventory_transactions (local_uuid, id, data, didadir_event_uuid, "
                       "sync_status, created_at) VALUES (?1, NULL, ?2, NULL, 'local_only', ?3)",
                       new_uuid_v4(), data, now);
      !s)
    return s.error();
  return {};
}

// type_clause is joined into the SQL text, so it has to be one of the constants below and never
// input; the uuid goes in as a bound parameter.
Result<std::int64_t> count_ledger(sqlite3* conn, const char* type_clause, const std::string& schedule_uuid,
                                  const char* phrase) {
  auto stmt = db::Statement::prepare(
      conn, std::string("SELECT COUNT(*) FROM inventory_transactions WHERE ") + type_clause + " AND data LIKE ?1");
  if (!stmt) return Error(stmt.error()).context(phrase);
  auto row = stmt->bind(1, ledger_pattern(schedule_uuid)).step();
  if (!row) return Error(row.error()).context(phrase);
  return *row ? stmt->int64(0) : 0;
}

// The two patterns do not overlap. In LIKE an underscore stands for exactly one character, so
// 'roast_scheduled' needs a single character between "roast" and "scheduled", while
// "roast_unscheduled" has three there.
constexpr const char* kReservations = "data LIKE '%roast_scheduled%'";
constexpr const char* kReleases = "data LIKE '%roast_unscheduled%'";

// Draws the next local number and stores it at once, outside the create's transaction: a number
// once drawn stays spent, so a create that fails on a number some row already holds does not block
// every later create on that same number.
Result<std::int64_t> next_local_num(sqlite3* conn) {
  auto read = db::Statement::prepare(conn, "SELECT CAST(value AS INTEGER) FROM settings WHERE key = '_local_num_seq'");
  if (!read) return Error(read.error()).context("reading local num sequence");
  auto row = read->step();
  if (!row) return Error(row.error()).context("reading local num sequence");
  // The first number drawn when the sequence has no row yet. The numbers then count down: a stored
  // -1001 gives -1002, so they stay negative and apart from the positive cloud ids.
  std::int64_t next = -1001;
  if (*row) {
    // Subtracting one from the smallest 64-bit value would overflow, which is undefined for signed
    // integers, so the sequence ends with an error there.
    const auto last = read->int64(0);
    if (last == std::numeric_limits<std::int64_t>::min())
      return Error("local numbers exhausted").context("reading local num sequence");
    next = last - 1;
  }
  if (auto s = db::run(conn, "incrementing local num sequence",
                       "INSERT INTO settings(key, value) VALUES('_local_num_seq', ?1) "
                       "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                       std::to_string(next));
      !s)
    return s.error();
  return next;
}

// One lot's total for the schedule, in kilograms; create_local_schedule converts it to grams when
// it takes the weight.
struct Reservation {
  std::string lot_uuid;
  double kg;
};

// What the new schedule takes from which lot. Without allocations the whole weight comes from the
// one named lot; with them each lot gives its own share (shares of one lot added together, so a
// lot carries at most one reservation per schedule). Empty lot names and weights that are not
// positive reserve nothing.
std::vector<Reservation> reservations_for(const RecordValues& input, const std::vector<RecordValues>* allocations) {
  std::vector<Reservation> out;
  auto add = [&out](const std::optional<std::string>& lot, double kg) {
    // Written as !(kg > 0) so that NaN is refused too, since every comparison with NaN is false;
    // infinity passes that test and is caught by isfinite.
    if (!lot || lot->empty() || !(kg > 0) || !std::isfinite(kg)) return;
    // Shares of A 2.0, B 1.5 and A 0.5 become A 2.5 and B 1.5, in order of first appearance. The
    // merge matters on cancel, where release_reservations refunds one reservation per lot and
    // skips a second one for the same lot.
    for (auto& r : out) {
      if (r.lot_uuid == *lot) {
        r.kg += kg;
        return;
      }
    }
    out.push_back({*lot, kg});
  };
  // An empty list counts as no allocations, just like a null pointer, and falls back to the lot
  // named in the input. A list whose entries are all refused by add does not fall back: it
  // reserves nothing.
  if (allocations && !allocations->empty()) {
    for (const auto& a : *allocations) add(a.text(0), *a.number(1));
  } else {
    add(input.text(kLotLocalUuid), *input.number(kGreenWeightKg));
  }
  return out;
}

}  // namespace

Result<Value> create_local_schedule(sqlite3* conn, const RecordValues& input,
                                    const std::vector<RecordValues>* allocations, const std::string& payload) {
  // The ids and the time are drawn once, before the transaction, so the schedule row, the ledger
  // rows, the outbox event and the answer all carry the same values.
  const auto event_uuid = new_uuid_v4();
  const auto schedule_uuid = new_uuid_v4();
  const auto now = now_ms();
  auto local_num = next_local_num(conn);
  if (!local_num) return local_num.error();
  return in_transaction(conn, "starting txn", "committing txn", [&]() -> Result<Value> {
    // The cloud id is a literal NULL, so from there on the parameters run one behind the columns:
    // didadir_event_uuid is the fourth column and takes ?3. The bind numbers below follow the
    // parameters, not the columns.
    auto insert = db::Statement::prepare(
        conn,
        "INSERT INTO schedules (local_uuid, local_num, id, didadir_event_uuid, dry_inventory_id, bean_name_snapshot, "
        "green_weight_kg, scheduled_date, scheduled_time, roaster_id, assigned_user_id, roast_profile_id, "
        "roaster_name_snapshot, operator_name_snapshot, roast_profile_name_snapshot, batch_number, sync_status, "
        "roast_status, created_at) VALUES (?1, ?2, NULL, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
        "'pending_push', 'planned', ?16)");
    if (!insert) return Error(insert.error()).context("inserting local schedule");
    insert->bind(1, schedule_uuid)
        .bind(2, *local_num)
        .bind(3, event_uuid)
        .bind(4, *input.integer(kDryInventoryId))
        .bind(5, input.text(kBeanName))
        .bind(6, *input.number(kGreenWeightKg))
        .bind(7, *input.text(kScheduledDate))
        .bind(8, input.text(kScheduledTime))
        .bind(9, input.integer(kRoasterId))
        .bind(10, input.integer(kAssignedUserId))
        .bind(11, input.integer(kRoastProfileId))
        .bind(12, input.text(kRoasterName))
        .bind(13, input.text(kOperatorName))
        .bind(14, input.text(kRoastProfileName))
        .bind(15, input.text(kBatchNumber))
        .bind(16, now);
    if (auto s = insert->run(); !s) return Error(s.error()).context("inserting local schedule");

    const double kg = *input.number(kGreenWeightKg);
    const auto reservations = reservations_for(input, allocations);
    // With nothing to reserve, the schedule is still created and its event still sent; only the
    // lot weights and the ledger are left alone.
    if (!reservations.empty()) {
      // Counted once before the loop. A count taken inside it would see the row written for the
      // first lot and stop before the second lot of a blend.
      auto existing = count_ledger(conn, kReservations, schedule_uuid, "checking existing roast_scheduled ledger");
      if (!existing) return existing.error();
      for (const auto& r : reservations) {
        if (*existing != 0) break;
        // Kilograms become grams here: 2.5 kg asks for 2500. The ledger stores the amount the call
        // reports as taken, not the amount asked for, because a cancel refunds what the ledger
        // says.
        auto taken = decrement_lot_weight(conn, r.lot_uuid, now, r.kg * 1000.0);
        if (!taken) return taken.error();
        if (auto s = insert_ledger_row(conn, ledger_data("roast_scheduled", r.lot_uuid, schedule_uuid, *taken), now,
                                       "inserting roast_scheduled ledger row");
            !s) {
          return s.error();
        }
      }
    }
    // The payload is the caller's text, passed on as it came, unlike the weighing and cancel
    // events, which build theirs here.
    if (auto s = enqueue_outbox_event(conn, event_uuid, "schedule.create", payload, schedule_uuid, now); !s) {
      return s.error();
    }
    // Put together from the input instead of being read back, with the same 22 keys that
    // map_schedule produces, so the page gets one record form from both. A column added there
    // belongs here too.
    Value row = Value::object();
    row["local_uuid"] = schedule_uuid;
    row["local_num"] = *local_num;
    row["id"] = nullptr;
    row["didadir_event_uuid"] = event_uuid;
    row["dry_inventory_id"] = *input.integer(kDryInventoryId);
    row["bean_name_snapshot"] = input.at(kBeanName);
    row["green_weight_kg"] = finite_or_null(kg);
    row["scheduled_date"] = input.at(kScheduledDate);
    row["scheduled_time"] = input.at(kScheduledTime);
    row["roaster_id"] = input.at(kRoasterId);
    row["assigned_user_id"] = input.at(kAssignedUserId);
    row["roast_profile_id"] = input.at(kRoastProfileId);
    row["roaster_name_snapshot"] = input.at(kRoasterName);
    row["operator_name_snapshot"] = input.at(kOperatorName);
    row["roast_profile_name_snapshot"] = input.at(kRoastProfileName);
    row["batch_number"] = input.at(kBatchNumber);
    row["sync_status"] = "pending_push";
    // The insert does not name weight_state, so this literal has to agree with the default the
    // table gives that column.
    row["weight_state"] = "pending";
    row["actual_green_kg"] = nullptr;
    row["roast_status"] = "planned";
    row["actual_roasted_kg"] = nullptr;
    row["created_at"] = now;
    Value answer = Value::object();
    answer["schedule"] = std::move(row);
    answer["event_uuid"] = event_uuid;
    return answer;
  });
}

namespace {

// All that differs between the two weighings. update_sql must take the local number as ?1 and the
// weight as ?2, the order in which weigh binds them.
struct WeighKind {
  const char* update_sql;
  const char* update_phrase;
  const char* weight_key;
  const char* event_type;
};
constexpr WeighKind kWeighOut{
    "UPDATE schedules SET weight_state = 'weighed_out', actual_green_kg = ?2 WHERE local_num = ?1",
    "marking local schedule weighed", "actual_green_kg", "schedule.weighed_out"};
// The event key and the column differ here: the payload says roasted_weight_kg while the table
// stores actual_roasted_kg.
constexpr WeighKind kWeighIn{
    "UPDATE schedules SET roast_status = 'completed', actual_roasted_kg = ?2 WHERE local_num = ?1",
    "recording local roasted weigh-in", "roasted_weight_kg", "schedule.weigh_in_roasted"};

// A positive number is a cloud schedule: its event carries schedule_id and no local uuid, and no
// schedule row is touched. A negative number updates the local row first and then names the event
// after it. Zero skips the update but still goes through the lookup, which answers "not found"
// when no row carries it.
Result<Value> weigh(sqlite3* conn, const WeighKind& kind, std::int64_t n, double kg) {
  const auto event_uuid = new_uuid_v4();
  const auto now = now_ms();
  return in_transaction(conn, "starting txn", "committing txn", [&]() -> Result<Value> {
    Json payload = Json::object();
    payload[kind.weight_key] = kg;
    std::optional<std::string> local_uuid;
    if (n > 0) {
      payload["schedule_id"] = n;
    } else {
      if (n < 0) {
        if (auto s = db::run(conn, kind.update_phrase, kind.update_sql, n, kg); !s) return s.error();
      }
      // An UPDATE that matches no row is not an error in SQLite, so this lookup is what turns an
      // unknown local number into one. It also supplies the cloud id or uuid for the payload.
      auto found = find_schedule_by_local_num(conn, n);
      if (!found) return found.error();
      if (!*found) return local_schedule_not_found(n);
      name_schedule(payload, (*found)->cloud_id, (*found)->local_uuid);
      local_uuid = (*found)->local_uuid;
    }
    if (auto s = enqueue_outbox_event(conn, event_uuid, kind.event_type, payload.dump(), local_uuid, now); !s) {
      return s.error();
    }
    return respond_event_uuid(event_uuid);
  });
}

}  // namespace

Result<Value> weigh_out_local_schedule(sqlite3* conn, std::int64_t local_num, double green_kg) {
  return weigh(conn, kWeighOut, local_num, green_kg);
}

Result<Value> weigh_in_roasted_local_schedule(sqlite3* conn, std::int64_t local_num, double roasted_kg) {
  return weigh(conn, kWeighIn, local_num, roasted_kg);
}

namespace {

// The lots whose reservation for this schedule has been given back already.
Result<std::vector<std::string>> released_lots(sqlite3* conn, const std::string& schedule_uuid) {
  // Reads release rows written by earlier cancels. A lot may appear twice in the result without
  // harm, since the caller only asks whether it is present.
  auto lookup = db::Statement::prepare(
      conn, std::string("SELECT data FROM inventory_transactions WHERE ") + kReleases + " AND data LIKE ?1");
  if (!lookup) return Error(lookup.error()).context("checking roast_unscheduled ledger");
  lookup->bind(1, ledger_pattern(schedule_uuid));
  std::vector<std::string> lots;
  while (true) {
    auto row = lookup->step();
    if (!row) return Error(row.error()).context("checking roast_unscheduled ledger");
    if (!*row) break;
    auto data = parse_object(lookup->text(0));
    // Ledger text that does not parse as an object is passed over, so one unreadable row does not
    // stop the cancel.
    if (!data) continue;
    auto lot = data->find("didadir_local_dry_inventory_uuid");
    if (lot != data->end() && lot->is_string()) lots.push_back(lot->get<std::string>());
  }
  return lots;
}

// Gives back the green coffee the schedule reserved, each lot its own share and each at most once
// however often the schedule is cancelled.
Status release_reservations(sqlite3* conn, const std::string& schedule_uuid, std::int64_t now) {
  // Two passes: the reservations are read to the end first, then refunded. The second pass inserts
  // into the same table this query walks, so the walk is finished before anything is written.
  auto lookup = db::Statement::prepare(
      conn, std::string("SELECT data FROM inventory_transactions WHERE ") + kReservations + " AND data LIKE ?1");
  if (!lookup) return Error(lookup.error()).context("preparing roast_scheduled lookup");
  lookup->bind(1, ledger_pattern(schedule_uuid));
  std::vector<std::string> reservations;
  while (true) {
    auto row = lookup->step();
    if (!row) return Error(row.error()).context("querying roast_scheduled rows");
    if (!*row) break;
    reservations.push_back(lookup->text(0));
  }
  // Read before the first refund. If A 2500 g and B 1500 g were reserved and a release row for A
  // exists, only B gets its 1500 g back; after that, a further cancel refunds nothing.
  auto released = released_lots(conn, schedule_uuid);
  if (!released) return released.error();
  for (const auto& text : reservations) {
    auto data = parse_object(text);
    if (!data) continue;
    auto lot = data->find("didadir_local_dry_inventory_uuid");
    auto weight = data->find("weight");
    if (lot == data->end() || !lot->is_string() || weight == data->end() || !weight->is_number()) continue;
    const std::string lot_uuid = lot->get<std::string>();
    if (std::find(released->begin(), released->end(), lot_uuid) != released->end()) continue;
    // The reservation recorded the grams it really took, so exactly those go back.
    const double grams = weight->get<double>();
    // Refund and release row belong together: a refund without its row would be given again by the
    // next cancel, and a row without its refund would block it for good.
    if (auto refunded = refund_lot_weight(conn, lot_uuid, now, grams); !refunded) return refunded.error();
    if (auto s = insert_ledger_row(conn, ledger_data("roast_unscheduled", lot_uuid, schedule_uuid, grams), now,
                                   "inserting roast_unscheduled ledger row");
        !s) {
      return s;
    }
    // Keeps the list current within this run, so a second reservation row for the same lot is
    // skipped as well.
    released->push_back(lot_uuid);
  }
  return {};
}

}  // namespace

// Only a negative number has local work to do: release the coffee, set the status, then name the
// event. A positive one just sends schedule_id to the outbox. Nothing here tests the present
// status, so a repeated cancel enqueues another event, while the ledger keeps the coffee from
// being refunded twice.
Result<Value> cancel_local_schedule(sqlite3* conn, std::int64_t n) {
  const auto event_uuid = new_uuid_v4();
  const auto now = now_ms();
  return in_transaction(conn, "starting txn", "committing txn", [&]() -> Result<Value> {
    Json payload = Json::object();
    std::optional<std::string> local_uuid;
    if (n > 0) {
      payload["schedule_id"] = n;
    } else if (n == 0) {
      return local_schedule_not_found(n);
    } else {
      auto found = find_schedule_by_local_num(conn, n);
      if (!found) return found.error();
      if (!*found) return Error("schedule not found: " + std::to_string(n));
      // Needs the local uuid, because the ledger rows know the schedule by that and not by its
      // number.
      if (auto s = release_reservations(conn, (*found)->local_uuid, now); !s) return s.error();
      if (auto s = db::run(conn, "marking local schedule cancelled",
                           "UPDATE schedules SET roast_status = 'cancelled' WHERE local_num = ?1", n);
          !s)
        return s.error();
      // The event is named from the row as it stands after the update, not from the first lookup.
      auto again = find_schedule_by_local_num(conn, n);
      if (!again) return again.error();
      if (!*again) return local_schedule_not_found(n);
      name_schedule(payload, (*again)->cloud_id, (*again)->local_uuid);
      local_uuid = (*again)->local_uuid;
    }
    if (auto s = enqueue_outbox_event(conn, event_uuid, "schedule.cancel", payload.dump(), local_uuid, now); !s) {
      return s.error();
    }
    return respond_event_uuid(event_uuid);
  });
}

// A row belongs here as long as its id is NULL, whatever its sync_status or roast_status says, so
// cancelled schedules are listed too. Rows with the same created_at have no fixed order among
// themselves.
Result<Value> list_unsynced_schedules(sqlite3* conn) {
  auto stmt = db::Statement::prepare(conn, std::string(kScheduleColumns) + "WHERE id IS NULL ORDER BY created_at ASC");
  if (!stmt) return Error(stmt.error()).context("preparing schedules query");
  Value rows = Value::array();
  while (true) {
    auto row = stmt->step();
    if (!row) return Error(row.error()).context("running schedules query");
    if (!*row) break;
    auto mapped = map_schedule(*stmt);
    if (!mapped) return Error("stored value of an unexpected type").context("mapping schedule row");
    rows.push_back(std::move(*mapped));
  }
  return rows;
}

Result<Value> find_schedule_cloud_id(sqlite3* conn, const std::string& local_uuid) {
  auto stmt = db::Statement::prepare(conn, "SELECT id FROM schedules WHERE local_uuid = ?1");
  if (!stmt) return Error(stmt.error()).context("looking up schedule by local_uuid");
  auto row = stmt->bind(1, local_uuid).step();
  if (!row) return Error(row.error()).context("looking up schedule by local_uuid");
  // An unknown uuid and a schedule still without a cloud id both give null, so the caller cannot
  // tell the two apart from the answer.
  if (!*row || stmt->is_null(0)) return Value(nullptr);
  return Value(stmt->int64(0));
}

namespace {

// Whole statements as constants: the status is part of the SQL text and the local number is the
// one parameter.
struct StatusMark {
  const char* sql;
  const char* phrase;
};
// In the order of ScheduleMark.
constexpr std::array<StatusMark, 4> kStatusMarks{{
    {"UPDATE schedules SET roast_status = 'completed' WHERE local_num = ?1", "marking local schedule completed"},
    {"UPDATE schedules SET roast_status = 'roasted' WHERE local_num = ?1", "marking local schedule roasted"},
    {"UPDATE schedules SET roast_status = 'active' WHERE local_num = ?1", "marking local schedule in progress"},
    {"UPDATE schedules SET roast_status = 'planned' WHERE local_num = ?1", "reverting local schedule to planned"},
}};

}  // namespace

Result<Value> mark_local_schedule(sqlite3* conn, ScheduleMark mark, std::int64_t local_num) {
  // The enum value is the index: ScheduleMark::planned is 3 and picks the last entry. A new mark
  // needs an entry at the same position, or this reads past the array.
  const auto& status = kStatusMarks[static_cast<std::size_t>(mark)];
  // A single statement without a transaction or an outbox event, so the change stays local. The
  // number is not looked up, and one that matches no row changes nothing.
  if (auto s = db::run(conn, status.phrase, status.sql, local_num); !s) return s.error();
  return Value(nullptr);
}

}  // namespace quillmor::records
