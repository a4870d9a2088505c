/*
 * Converts backup records to and from JSON and orders them by creation time. Reading is all or
 * nothing: after a strict parse each item is read by its shape, object or array, and the first bad
 * one discards the list. Writing produces the object form alone.
 */
#include "db/backup_entry.hpp"

#include <algorithm>

#include "db/json_fields.hpp"
#include "lib/strict_json.hpp"

namespace quillmor::db {
namespace {

namespace jf = json_fields;

// Leaves the target untouched when there is no value. The false result lets the `||` chains below
// stop at the first bad field.
template <class T>
bool take(const std::optional<T>& from, T& to) {
  if (!from) return false;
  to = *from;
  return true;
}

std::optional<BackupEntry> entry_from_object(const Json& obj) {
  BackupEntry e;
  // Missing required members fail; the strict parser has already refused repeated ones.
  for (const char* key : {"file", "path", "reason", "actor", "os_user", "created_at_ms", "size_bytes"}) {
    if (!obj.contains(key)) return std::nullopt;
  }
  if (!take(jf::text(obj["file"]), e.file) || !take(jf::text(obj["path"]), e.path) ||
      !take(jf::text(obj["reason"]), e.reason) || !take(jf::text(obj["actor"]), e.actor) ||
      !take(jf::text(obj["os_user"]), e.os_user) || !take(jf::int64(obj["created_at_ms"]), e.created_at_ms) ||
      !take(jf::uint64(obj["size_bytes"]), e.size_bytes)) {
    return std::nullopt;
  }
  // Both optional members report through this one flag. An absent member leaves its field empty
  // and is no failure; other members, "unusable" among them, are ignored.
  bool ok = true;
  if (auto it = obj.find("schema_version"); it != obj.end()) e.schema_version = jf::nullable_text(*it, ok);
  if (auto it = obj.find("note"); it != obj.end()) e.note = jf::nullable_text(*it, ok);
  if (!ok) return std::nullopt;
  return e;
}

std::optional<BackupEntry> entry_from_array(const Json& arr) {
  // Checked before indexing. Positions 0 to 8 follow the declaration order of the fields up to
  // `note`; `unusable` has no place in this form.
  if (arr.size() != 9) return std::nullopt;
  BackupEntry e;
  if (!take(jf::text(arr[0]), e.file) || !take(jf::text(arr[1]), e.path) || !take(jf::text(arr[2]), e.reason) ||
      !take(jf::text(arr[3]), e.actor) || !take(jf::text(arr[4]), e.os_user) ||
      !take(jf::int64(arr[5]), e.created_at_ms) || !take(jf::uint64(arr[6]), e.size_bytes)) {
    return std::nullopt;
  }
  bool ok = true;
  e.schema_version = jf::nullable_text(arr[7], ok);
  e.note = jf::nullable_text(arr[8], ok);
  if (!ok) return std::nullopt;
  return e;
}

// Writes an explicit null, so the member is present even without a value.
Value nullable(const std::optional<std::string>& text) { return text ? Value(*text) : Value(nullptr); }

}  // namespace

Value to_value(const BackupEntry& e) {
  Value v = Value::object();
  v["file"] = e.file;
  v["path"] = e.path;
  v["reason"] = e.reason;
  v["actor"] = e.actor;
  v["os_user"] = e.os_user;
  v["created_at_ms"] = e.created_at_ms;
  v["size_bytes"] = e.size_bytes;
  v["schema_version"] = nullable(e.schema_version);
  v["note"] = nullable(e.note);
  if (e.unusable) v["unusable"] = *e.unusable;
  return v;
}

Value to_value(const std::vector<BackupEntry>& entries) {
  Value list = Value::array();
  for (const auto& e : entries) list.push_back(to_value(e));
  return list;
}

std::optional<std::vector<BackupEntry>> parse_manifest(std::string_view text) {
  auto parsed = parse_json_strict(text);
  // An empty array passes and gives an empty list, which callers can tell from the empty optional
  // of a bad text.
  if (!parsed || !parsed->is_array()) return std::nullopt;
  std::vector<BackupEntry> entries;
  for (const auto& item : *parsed) {
    std::optional<BackupEntry> entry;
    if (item.is_object()) entry = entry_from_object(item);
    if (item.is_array()) entry = entry_from_array(item);
    // Also catches items that are neither object nor array, since no reader has filled `entry` for
    // them.
    if (!entry) return std::nullopt;
    entries.push_back(std::move(*entry));
  }
  return entries;
}

void sort_newest_first(std::vector<BackupEntry>& entries) {
  // The comparison must stay strict, as the sort requires: with `>=` equal times would each
  // precede the other. Times 5, 9, 5 become 9, 5, 5, with the first 5 still ahead of the second.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const BackupEntry& a, const BackupEntry& b) { return a.created_at_ms > b.created_at_ms; });
}

}  // namespace quillmor::db
