#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor::db {

inline constexpr const char* kResetLogFileName = "reset-log.json";

// One completed reset, as "reset-log.json" records it.
struct ResetEvent {
  std::int64_t at_ms = 0;
  std::string actor;
  std::string os_user;
  std::string backup_file;  // the "pre_reset" snapshot taken before the erase
  std::int64_t tables_cleared = 0;

  bool operator==(const ResetEvent&) const = default;
};

Value to_value(const ResetEvent& event);
Value to_value(const std::vector<ResetEvent>& events);

// A JSON array of events (objects, or arrays of five values in field order); nothing when the
// text is not such an array.
std::optional<std::vector<ResetEvent>> parse_reset_log(std::string_view text);

Result<std::filesystem::path> reset_log_path();

// The log in the order the resets happened. An unparsable log reads as empty; when the caller is
// about to replace it, it is kept aside first.
enum class UnparsableLog { leave, keep_aside };
Result<std::vector<ResetEvent>> read_reset_log(UnparsableLog unparsable = UnparsableLog::leave);
Status write_reset_log(const std::vector<ResetEvent>& events);
Status append_reset_log(const ResetEvent& event);

}  // namespace quillmor::db
