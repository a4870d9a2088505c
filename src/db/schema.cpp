/*
 * Brings a SQLite database to the current table layout, whether it is empty, older or up to date.
 * migrate_schema runs one script that creates missing tables, then tries a list of column
 * additions, then builds the index for the roast listing; the order matters because later steps
 * name tables and columns that earlier ones make. The stored version number does not choose the
 * steps: they run on each call and are written to be repeatable. reset_database reaches it inside
 * an open transaction after dropping the tables, and restore_backup calls it on the database just
 * copied from a snapshot.
 */
#include "db/schema.hpp"

#include <cstring>
#include <optional>

#include "db/statement.hpp"

namespace quillmor::db {
namespace {

// IF NOT EXISTS looks only at the name, so editing a definition here does not reach databases that
// already have that table or index; a new column for an existing table also needs an entry in
// kMigrations. An index here must not name a column that older tables gain only from a migration,
// because this script runs first and would fail. The nullable UNIQUE columns, such as the cloud
// id, accept many rows without a value, since SQLite treats NULLs as distinct. No foreign keys are
// declared, so SQLite does not check links such as schedule_local_uuid.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS settings (
  key   TEXT PRIMARY KEY,
  value TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS profiles (
  uuid          TEXT PRIMARY KEY,
  data          TEXT NOT NULL,
  schedule_uuid TEXT,
  sync_status   TEXT NOT NULL DEFAULT 'local_only',
  created_at    INTEGER NOT NULL,
  updated_at    INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_profiles_created_at ON profiles(created_at DESC);
CREATE INDEX IF NOT EXISTS idx_profiles_schedule ON profiles(schedule_uuid);
CREATE INDEX IF NOT EXISTS idx_profiles_sync ON profiles(sync_status);

CREATE TABLE IF NOT EXISTS schedule_cache (
  schedule_uuid TEXT PRIMARY KEY,
  data          TEXT NOT NULL,
  status        TEXT NOT NULL,
  pulled_at     INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS machines (
  uuid               TEXT PRIMARY KEY,
  data               TEXT NOT NULL,
  didadir_connection TEXT,
  archived_at        INTEGER,
  sync_status        TEXT NOT NULL DEFAULT 'pending',
  created_at         INTEGER NOT NULL,
  updated_at         INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_machines_archived ON machines(archived_at);

-- Mirror rows: local_uuid is the client-side identity, id the cloud's once it accepts the row.
CREATE TABLE IF NOT EXISTS beans (
  local_uuid  TEXT PRIMARY KEY,
  id          INTEGER UNIQUE,
  data        TEXT NOT NULL,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  created_at  INTEGER NOT NULL,
  updated_at  INTEGER NOT NULL,
  deleted_at  INTEGER
);
CREATE INDEX IF NOT EXISTS idx_beans_sync ON beans(sync_status);
CREATE INDEX IF NOT EXISTS idx_beans_deleted ON beans(deleted_at);

CREATE TABLE IF NOT EXISTS warehouse_locations (
  local_uuid  TEXT PRIMARY KEY,
  id          INTEGER UNIQUE,
  data        TEXT NOT NULL,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  created_at  INTEGER NOT NULL,
  updated_at  INTEGER NOT NULL,
  deleted_at  INTEGER
);

CREATE TABLE IF NOT EXISTS dry_inventory (
  local_uuid  TEXT PRIMARY KEY,
  id          INTEGER UNIQUE,
  data        TEXT NOT NULL,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  created_at  INTEGER NOT NULL,
  updated_at  INTEGER NOT NULL,
  deleted_at  INTEGER
);
CREATE INDEX IF NOT EXISTS idx_dry_inv_sync ON dry_inventory(sync_status);
CREATE INDEX IF NOT EXISTS idx_dry_inv_deleted ON dry_inventory(deleted_at);

CREATE TABLE IF NOT EXISTS suppliers (
  local_uuid  TEXT PRIMARY KEY,
  id          INTEGER UNIQUE,
  data        TEXT NOT NULL,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  created_at  INTEGER NOT NULL,
  updated_at  INTEGER NOT NULL,
  deleted_at  INTEGER
);
CREATE INDEX IF NOT EXISTS idx_suppliers_sync ON suppliers(sync_status);

CREATE TABLE IF NOT EXISTS bean_purchases (
  local_uuid  TEXT PRIMARY KEY,
  id          INTEGER UNIQUE,
  data        TEXT NOT NULL,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  created_at  INTEGER NOT NULL,
  updated_at  INTEGER NOT NULL,
  deleted_at  INTEGER
);

CREATE TABLE IF NOT EXISTS inventory_transactions (
  local_uuid         TEXT PRIMARY KEY,
  id                 INTEGER UNIQUE,
  data               TEXT NOT NULL,
  didadir_event_uuid TEXT UNIQUE,
  sync_status        TEXT NOT NULL DEFAULT 'local_only',
  created_at         INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_inv_tx_sync ON inventory_transactions(sync_status);

-- A row whose completed_at is NULL is a change the cloud has not received yet.
CREATE TABLE IF NOT EXISTS sync_outbox (
  event_uuid   TEXT PRIMARY KEY,
  event_type   TEXT NOT NULL,
  payload      TEXT NOT NULL,
  local_uuid   TEXT,
  created_at   INTEGER NOT NULL,
  attempts     INTEGER NOT NULL DEFAULT 0,
  last_error   TEXT,
  completed_at INTEGER,
  result       TEXT
);
CREATE INDEX IF NOT EXISTS idx_outbox_pending ON sync_outbox(completed_at, created_at);
CREATE INDEX IF NOT EXISTS idx_outbox_local_uuid ON sync_outbox(local_uuid);

-- The records of cloud accounts other than the one in use, each row as a JSON object of its
-- columns, kept here until that account is connected again.
CREATE TABLE IF NOT EXISTS parked_rows (
  account    TEXT NOT NULL,
  table_name TEXT NOT NULL,
  row_json   TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_parked_rows_account ON parked_rows(account, table_name);

CREATE TABLE IF NOT EXISTS schedules (
  local_uuid         TEXT PRIMARY KEY,
  local_num          INTEGER NOT NULL UNIQUE,
  id                 INTEGER UNIQUE,
  didadir_event_uuid TEXT UNIQUE,
  dry_inventory_id   INTEGER NOT NULL,
  bean_name_snapshot TEXT,
  green_weight_kg    REAL NOT NULL,
  scheduled_date     TEXT NOT NULL,
  scheduled_time     TEXT,
  roaster_id         INTEGER,
  assigned_user_id   INTEGER,
  roast_profile_id   INTEGER,
  sync_status        TEXT NOT NULL DEFAULT 'pending_push',
  weight_state       TEXT NOT NULL DEFAULT 'pending',
  actual_green_kg    REAL,
  roast_status       TEXT NOT NULL DEFAULT 'planned',
  created_at         INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_schedules_sync ON schedules(sync_status);
CREATE INDEX IF NOT EXISTS idx_schedules_date ON schedules(scheduled_date);

CREATE TABLE IF NOT EXISTS coffee_profiles (
  local_uuid                      TEXT PRIMARY KEY,
  id                              INTEGER UNIQUE,
  didadir_event_uuid              TEXT UNIQUE,
  name                            TEXT NOT NULL,
  description                     TEXT,
  is_active                       INTEGER NOT NULL DEFAULT 1,
  default_green_weight            REAL,
  target_charge_temperature       REAL,
  target_drop_temperature         REAL,
  target_development_time_seconds INTEGER,
  target_first_crack_time_seconds INTEGER,
  target_loss_percent             REAL,
  target_agtron_whole             INTEGER,
  target_agtron_ground            INTEGER,
  compatible_roaster_ids          TEXT,
  curve_points                    TEXT,
  machine_settings                TEXT,
  sync_status                     TEXT NOT NULL DEFAULT 'local_only',
  created_at                      INTEGER NOT NULL,
  updated_at                      INTEGER NOT NULL,
  deleted_at                      INTEGER
);
CREATE INDEX IF NOT EXISTS idx_cp_sync ON coffee_profiles(sync_status);
CREATE INDEX IF NOT EXISTS idx_cp_deleted ON coffee_profiles(deleted_at);
CREATE INDEX IF NOT EXISTS idx_cp_active ON coffee_profiles(is_active);

CREATE TABLE IF NOT EXISTS cuppings (
  local_uuid           TEXT PRIMARY KEY,
  id                   INTEGER UNIQUE,
  didadir_event_uuid   TEXT UNIQUE,
  roast_schedule_id    INTEGER,
  schedule_local_uuid  TEXT,
  bean_id              INTEGER,
  cupper_user_id       INTEGER,
  coffee_name_snapshot TEXT,
  cupper_name_snapshot TEXT,
  roast_label_snapshot TEXT,
  cupping_date         TEXT,
  brew_method          TEXT,
  fragrance_aroma      REAL,
  flavor               REAL,
  aftertaste           REAL,
  acidity              REAL,
  body                 REAL,
  balance              REAL,
  uniformity           REAL,
  clean_cup            REAL,
  sweetness            REAL,
  overall              REAL,
  total_score          REAL,
  defect_taints        INTEGER,
  defect_faults        INTEGER,
  notes                TEXT,
  flavor_descriptors   TEXT,
  sync_status          TEXT NOT NULL DEFAULT 'local_only',
  created_at           INTEGER NOT NULL,
  updated_at           INTEGER NOT NULL,
  deleted_at           INTEGER
);
CREATE INDEX IF NOT EXISTS idx_cup_sync ON cuppings(sync_status);
CREATE INDEX IF NOT EXISTS idx_cup_deleted ON cuppings(deleted_at);
CREATE INDEX IF NOT EXISTS idx_cup_schedule ON cuppings(roast_schedule_id);
CREATE INDEX IF NOT EXISTS idx_cup_schedule_local ON cuppings(schedule_local_uuid);
CREATE INDEX IF NOT EXISTS idx_cup_date ON cuppings(cupping_date DESC);

-- The display columns are copied from the payload on insert so that listing never parses it.
CREATE TABLE IF NOT EXISTS roasts (
  local_uuid         TEXT PRIMARY KEY,
  didadir_event_uuid TEXT UNIQUE,
  roast_schedule_id  INTEGER,
  payload            TEXT NOT NULL,
  bean_name          TEXT,
  profile_name       TEXT,
  machine_name       TEXT,
  operator_name      TEXT,
  batch_number       TEXT,
  total_seconds      REAL,
  green_weight_kg    REAL,
  roasted_weight_kg  REAL,
  weight_loss_pct    REAL,
  started_at         TEXT,
  dropped_at         TEXT,
  created_at         INTEGER NOT NULL,
  -- The local schedule a roast was made for while that schedule had no cloud id yet.
  schedule_local_uuid TEXT
);
CREATE INDEX IF NOT EXISTS idx_roasts_created ON roasts(created_at DESC);
CREATE INDEX IF NOT EXISTS idx_roasts_schedule ON roasts(roast_schedule_id);

CREATE TABLE IF NOT EXISTS chart_analyses (
  target     TEXT PRIMARY KEY,
  shapes     TEXT NOT NULL,
  updated_at INTEGER NOT NULL
);

-- The roast in progress, kept by the core while it runs so that neither a page that goes nor a
-- program that is killed takes it along: its state as the page last handed it over (one row), and
-- its samples since the pre-roll in the batches they were written in.
CREATE TABLE IF NOT EXISTS live_roast_state (
  id         INTEGER PRIMARY KEY CHECK (id = 1),
  roast_uuid TEXT NOT NULL,
  state      TEXT NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS live_roast_samples (
  seq        INTEGER PRIMARY KEY,
  roast_uuid TEXT NOT NULL,
  entries    TEXT NOT NULL
);

INSERT OR IGNORE INTO settings(key, value) VALUES('_schema_version', '5');
INSERT OR IGNORE INTO settings(key, value) VALUES('_local_num_seq', '-1000');
-- Compared as numbers: as text, '10' would sort before '5' and be taken back to it.
UPDATE settings SET value = '5' WHERE key = '_schema_version' AND CAST(value AS INTEGER) < 5;
)SQL";

// Each entry adds one column, and a repeat fails harmlessly as a duplicate. On a new database nine
// of the fifteen are duplicates of columns in kSchema, while six, such as actual_roasted_kg and
// account, are added only here, so dropping an entry can remove a column from new databases too.
// Added columns go to the end of the table, so their position differs between new and migrated
// databases: address them by name. A NOT NULL column needs a non-null default, as weight_state
// has, or SQLite refuses to add it to a table with rows.
constexpr const char* kMigrations[] = {
    "ALTER TABLE schedules ADD COLUMN weight_state TEXT NOT NULL DEFAULT 'pending'",
    "ALTER TABLE schedules ADD COLUMN actual_green_kg REAL",
    "ALTER TABLE schedules ADD COLUMN roast_status TEXT NOT NULL DEFAULT 'planned'",
    "ALTER TABLE schedules ADD COLUMN actual_roasted_kg REAL",
    "ALTER TABLE roasts ADD COLUMN bean_name TEXT",
    "ALTER TABLE roasts ADD COLUMN profile_name TEXT",
    "ALTER TABLE roasts ADD COLUMN machine_name TEXT",
    "ALTER TABLE roasts ADD COLUMN operator_name TEXT",
    "ALTER TABLE roasts ADD COLUMN batch_number TEXT",
    "ALTER TABLE schedules ADD COLUMN roaster_name_snapshot TEXT",
    "ALTER TABLE schedules ADD COLUMN operator_name_snapshot TEXT",
    "ALTER TABLE schedules ADD COLUMN roast_profile_name_snapshot TEXT",
    "ALTER TABLE schedules ADD COLUMN batch_number TEXT",
    "ALTER TABLE roasts ADD COLUMN schedule_local_uuid TEXT",
    // The cloud account (host and tenant) an event was made under; NULL for events made before
    // any account was in use, which the first account connected takes on.
    "ALTER TABLE sync_outbox ADD COLUMN account TEXT",
};

// The history lists every roast's display columns, newest first. Each roast's payload (its whole
// curve, often 100 KB) sits in the row before most of those columns, so reading them from the table
// walks every row's overflow pages; this index holds the listed columns in the listing's order, and
// the listing reads it alone. It is made after the migrations that add some of its columns.
constexpr const char* kRoastListingIndex =
    "CREATE INDEX IF NOT EXISTS idx_roasts_listing ON roasts(created_at DESC, local_uuid, didadir_event_uuid, "
    "roast_schedule_id, bean_name, profile_name, machine_name, operator_name, batch_number, total_seconds, "
    "green_weight_kg, roasted_weight_kg, weight_loss_pct, started_at, dropped_at, schedule_local_uuid)";

}  // namespace

// Repeating the call on a current database changes no table: the script finds its tables present,
// all fifteen additions answer as duplicates, and the index exists. INSERT OR IGNORE likewise
// keeps a stored _local_num_seq, which starts again at -1000 only when the settings table was
// dropped, as a reset does. A stored version of 3 is raised to 5, and 10 stays 10. Errors carry a
// context naming the stage, and restore_backup and drop_and_rebuild add their own on top.
Status migrate_schema(sqlite3* conn) {
  // One transaction for the whole schema rather than one per statement: on an up-to-date database
  // (every start but the first) the database is locked and unlocked once instead of some fifty
  // times. A caller already inside a transaction keeps its own.
  std::optional<Transaction> transaction;
  // Nonzero means no BEGIN is open on this connection. drop_and_rebuild arrives with one open, and
  // SQLite refuses a BEGIN inside another, so starting one regardless would make every reset fail.
  if (sqlite3_get_autocommit(conn)) {
    auto begun = Transaction::begin(conn);
    if (!begun) return Error(begun.error()).context("creating schema");
    // Moved to the outer optional so that it outlives this block and spans all the statements
    // below.
    transaction.emplace(std::move(*begun));
  }
  // The script stores the new version number before the columns are added. That is sound only
  // because both belong to one transaction: if a later step fails, the number must not be kept
  // without its columns.
  if (auto s = exec(conn, kSchema); !s) return Error(s.error()).context("creating schema");
  // Run one by one, because a joined script would stop at its first duplicate column and never
  // reach the additions after it.
  for (const char* statement : kMigrations) {
    // The test below matches the start of SQLite's own message, as in "duplicate column name:
    // bean_name", so context must not be put in front of the error before it. Such a failure
    // undoes only its own statement and leaves the transaction open, which is why the loop can
    // carry on to the next entry.
    auto s = exec(conn, statement);
    // A column that is already there is the normal case on an up-to-date database. Any other
    // failure would leave columns missing and every later records command failing, so it counts.
    if (!s && s.error().display().rfind("duplicate column name", 0) != 0) {
      return Error(s.error()).context("applying migration");
    }
  }
  // A database whose roasts lack a listed column that no migration adds still opens, listed from
  // the table as before: the index only speeds the listing up.
  if (auto s = exec(conn, kRoastListingIndex); !s && s.error().display().rfind("no such column", 0) != 0) {
    // Reached for failures such as a full disk. A roasts table without total_seconds gives "no
    // such column: total_seconds" instead, which is passed over, and the tables and columns made
    // above are still committed.
    return Error(s.error()).context("applying migration");
  }
  // Empty when the caller owns the transaction. Committing is then the caller's step:
  // drop_and_rebuild still has to store its pending log entry, and the erase, the new schema and
  // that entry must become permanent together.
  if (transaction) {
    if (auto s = transaction->commit(); !s) return Error(s.error()).context("creating schema");
  }
  return {};
}

}  // namespace quillmor::db
