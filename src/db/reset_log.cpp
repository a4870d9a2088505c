/*
 * Keeps the history of database resets as one JSON array in the backups folder. Reading goes from
 * the path to the raw text to a strict parse that takes the whole array or nothing, and adding an
 * event reads the list, appends and rewrites the file. record_finished_reset uses the same parser
 * and writer for the entry a reset leaves in the settings table.
 */
#include "db/reset_log.hpp"

#include "db/backups.hpp"
#include "db/json_fields.hpp"
#include "db/kept_file.hpp"
#include "lib/strict_json.hpp"

namespace quillmor::db {
namespace {
namespace jf = json_fields;

// A missing value leaves the target alone and answers false, so the chain in event_from stops at
// the first field of the wrong type.
template <class T>
bool take_logged(const std::optional<T>& from, T& to) {
  if (!from) return false;
  to = *from;
  return true;
}

std::optional<ResetEvent> event_from(const Json& at_ms, const Json& actor, const Json& os_user, const Json& backup_file,
                                     const Json& tables_cleared) {
  ResetEvent e;
  if (!take_logged(jf::int64(at_ms), e.at_ms) || !take_logged(jf::text(actor), e.actor) || !take_logged(jf::text(os_user), e.os_user) ||
      !take_logged(jf::text(backup_file), e.backup_file) || !take_logged(jf::int64(tables_cleared), e.tables_cleared)) {
    return std::nullopt;
  }
  return e;
}

std::optional<ResetEvent> event_from_json(const Json& item) {
  if (item.is_array()) {
    // The array form has no names, so position alone decides the field: four or six values are
    // refused rather than guessed at.
    if (item.size() != 5) return std::nullopt;
    return event_from(item[0], item[1], item[2], item[3], item[4]);
  }
  if (!item.is_object()) return std::nullopt;
  // The item is const, and looking up an absent key with [] on a const object is undefined, so
  // presence is settled first. Extra keys are ignored.
  for (const char* key : {"at_ms", "actor", "os_user", "backup_file", "tables_cleared"}) {
    if (!item.contains(key)) return std::nullopt;
  }
  return event_from(item["at_ms"], item["actor"], item["os_user"], item["backup_file"], item["tables_cleared"]);
}

}  // namespace

// These key names must match those event_from_json asks for, or entries written here stop parsing.
Value to_value(const ResetEvent& e) {
  Value v = Value::object();
  v["at_ms"] = e.at_ms;
  v["actor"] = e.actor;
  v["os_user"] = e.os_user;
  v["backup_file"] = e.backup_file;
  v["tables_cleared"] = e.tables_cleared;
  return v;
}

Value to_value(const std::vector<ResetEvent>& events) {
  Value list = Value::array();
  for (const auto& e : events) list.push_back(to_value(e));
  return list;
}

std::optional<std::vector<ResetEvent>> parse_reset_log(std::string_view text) {
  auto parsed = parse_json_strict(text);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  std::vector<ResetEvent> events;
  for (const auto& item : *parsed) {
    auto event = event_from_json(item);
    // One bad entry fails the whole log; skipping it would let the next rewrite drop it silently.
    if (!event) return std::nullopt;
    events.push_back(std::move(*event));
  }
  return events;
}

Result<std::filesystem::path> reset_log_path() {
  auto folder = backups_dir();
  if (!folder) return folder.error();
  return *folder / kResetLogFileName;
}

Result<std::vector<ResetEvent>> read_reset_log(UnparsableLog unparsable) {
  auto path = reset_log_path();
  if (!path) return path.error();
  auto text = read_kept_file(*path, "read reset log");
  if (!text) {
    // A folder named like the log counts as a log that does not parse.
    if (text.error().kind() != kNotAFile) return text.error();
    // An empty list is answered to a caller that will write only once the folder is out of the
    // way.
    if (unparsable == UnparsableLog::leave || keep_unparsable_aside(*path)) return std::vector<ResetEvent>{};
    return text.error();
  }
  if (!text->has_value()) return std::vector<ResetEvent>{};
  auto events = parse_reset_log(**text);
  if (!events) {
    if (unparsable == UnparsableLog::keep_aside) keep_unparsable_aside(*path);
    return std::vector<ResetEvent>{};
  }
  return std::move(*events);
}

Status write_reset_log(const std::vector<ResetEvent>& events) {
  auto path = reset_log_path();
  if (!path) return path.error();
  return write_kept_file(*path, to_value(events), "write reset log");
}

Status append_reset_log(const ResetEvent& event) {
  auto events = read_reset_log(UnparsableLog::keep_aside);
  if (!events) return events.error();
  events->push_back(event);
  return write_reset_log(*events);
}

}  // namespace quillmor::db
