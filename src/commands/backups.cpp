#include "commands/backups.hpp"

#include <algorithm>
#include <memory>

#include "commands/settings.hpp"
#include "db/backups.hpp"
#include "db/reset_log.hpp"
#include "db/restore_reset.hpp"
#include "db/snapshot_file.hpp"
#include "lib/answer.hpp"
#include "lib/args.hpp"
#include "lib/utf8.hpp"
#include "platform/file_manager.hpp"

namespace quillmor::commands {
namespace {

Result<Value> backup_create(Call& call) {
  auto database = state_arg<db::Database>(call, "db");
  auto reason = arg<std::string>(call, "reason");
  auto actor = arg<std::string>(call, "actor");
  auto note = optional_arg<std::string>(call, "note");  // absent reads as null, as the page may leave it out
  auto entry = db::create_backup_snapshot(*database, db::user_backup_reason(reason), actor, note);
  if (!entry) return entry.error();
  return db::to_value(*entry);
}

Result<Value> backups_list(Call&) {
  auto entries = db::list_backups();
  if (!entries) return entries.error();
  return db::to_value(*entries);
}

Result<Value> backups_prune(Call& call) {
  auto keep = arg<std::uint64_t>(call, "keep");
  auto removed = db::prune_backups(keep);
  if (!removed) return removed.error();
  return Value(*removed);
}

Result<Value> backup_delete(Call& call) {
  auto file = arg<std::string>(call, "file");
  if (auto s = db::delete_backup(file); !s) return s.error();
  return Value(nullptr);
}

Result<Value> backups_dir_path(Call&) {
  auto folder = db::backups_dir();
  if (!folder) return folder.error();
  return Value(lossy_utf8(folder->string()));
}

// The file manager or another program may take its time: the blocking pool waits for it, never
// the main thread. Both failures end with the folder's path, so the page can tell a desktop
// without a file manager where to look.
Result<Value> backups_reveal(Call& call) {
  auto folder = db::backups_dir();
  if (!folder) return folder.error();
  return answer_from_waiting_lane(call, WaitKind::opener, platform::kOpenerBusy, [folder = *folder]() -> Result<Value> {
    const std::string path = lossy_utf8(folder.string());
    if (auto s = platform::show_folder(folder); !s) {
      if (s.error().kind() == platform::kOpenerNotStarted) {
        return Error("could not open the folder: " + s.error().display() + "; the backups folder is " + path);
      }
      return Error("could not open the backups folder: " + path);
    }
    return Value(path);
  });
}

Result<Value> backup_restore(Call& call) {
  auto database = state_arg<db::Database>(call, "db");
  auto file = arg<std::string>(call, "file");
  auto actor = arg<std::string>(call, "actor");
  // Absent reads as false: a restore over unsynced changes is refused with their count first.
  auto force = optional_arg<bool>(call, "force").value_or(false);
  auto safety = db::restore_backup(*database, file, actor, force);
  if (!safety) return safety.error();
  if (call.app) tell_pages_settings_replaced(*call.app);
  return db::to_value(*safety);
}

Result<Value> reset(Call& call) {
  auto database = state_arg<db::Database>(call, "db");
  auto actor = arg<std::string>(call, "actor");
  auto force = arg<bool>(call, "force");
  auto outcome = db::reset_database(*database, actor, force);
  if (!outcome) return outcome.error();
  if (call.app) tell_pages_settings_replaced(*call.app);
  return db::to_value(*outcome);
}

Result<Value> reset_log(Call&) {
  auto events = db::read_reset_log();
  if (!events) return events.error();
  std::stable_sort(events->begin(), events->end(),
                   [](const db::ResetEvent& a, const db::ResetEvent& b) { return a.at_ms > b.at_ms; });
  return db::to_value(*events);
}

Result<Value> outbox_pending(Call& call) {
  auto database = state_arg<db::Database>(call, "db");
  auto guard = database->lock();
  if (!guard) return guard.error();
  auto pending = db::count_pending_outbox(guard->conn());
  if (!pending) return pending.error();
  return Value(*pending);
}

// The quick check of the live database file, asked by the page once it has started: it reads
// every page, which takes a while on a large file, so it runs on the blocking pool with a
// read-only connection of its own and holds up no command. Answers null when the file is sound,
// else the file and what the check found.
Result<Value> database_check(Call& call) {
  auto folder = db::backups_dir();
  if (!folder) return folder.error();
  const auto file = folder->parent_path() / db::kDatabaseFileName;
  return answer_from_blocking_pool(call, [file]() -> Result<Value> {
    auto checked = db::check_database_pages(file);
    if (checked) return Value(nullptr);
    Value found = Value::object();
    found["file"] = lossy_utf8(file.string());
    found["problem"] = checked.error().display();
    found["backups"] = lossy_utf8((file.parent_path() / "backups").string());
    return found;
  });
}

constexpr const char* kBackupsBusy = "the backups are still busy with earlier requests";

// The backups folder's commands run on a lane of their own, one at a time in the order asked: a
// snapshot copies the whole store (seconds on a large one) and must never hold the thread that
// answers the page's other calls, and the folder and its manifest are only ever changed by one of
// them at a time (a listing removes the leftovers of unfinished snapshots, which a snapshot being
// written would otherwise look like).
CommandHandler on_backups_lane(Result<Value> (*handler)(Call&)) {
  return [handler](Call& call) -> Result<Value> {
    Responder responder = call.answer_later();
    auto held = std::make_shared<Call>(call);
    held->answering_later = false;
    const bool taken = call.app->runtime.spawn_waiting(WaitKind::backups, [held, handler] {
      answer(held->responder, held->name, [&] { return handler(*held); });
    });
    if (!taken) responder.err(kBackupsBusy);
    return Value(nullptr);
  };
}

}  // namespace

void register_backup_commands(CommandTable& table) {
  table.add("db_check", CommandClass::sync, database_check);
  table.add("db_backup_create", CommandClass::sync, on_backups_lane(backup_create));
  table.add("db_backups_list", CommandClass::sync, on_backups_lane(backups_list));
  table.add("db_backups_prune", CommandClass::sync, on_backups_lane(backups_prune));
  table.add("db_backup_delete", CommandClass::sync, on_backups_lane(backup_delete));
  table.add("db_backups_dir_path", CommandClass::sync, backups_dir_path);
  table.add("db_backups_reveal", CommandClass::sync, backups_reveal);
  table.add("db_backup_restore", CommandClass::sync, on_backups_lane(backup_restore));
  table.add("db_reset", CommandClass::sync, on_backups_lane(reset));
  table.add("db_reset_log", CommandClass::sync, reset_log);
  table.add("db_outbox_pending", CommandClass::sync, outbox_pending);
}

}  // namespace quillmor::commands
