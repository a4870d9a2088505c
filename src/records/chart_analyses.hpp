#pragma once

#include <sqlite3.h>

#include <string>

#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor::records {

// The markup drawn on a chart, kept per target: its stored text, or null.
Result<Value> get_chart_analysis(sqlite3* conn, const std::string& target);
// Stores the markup; markup that is empty or "[]" removes the row.
Result<Value> save_chart_analysis(sqlite3* conn, const std::string& target, const std::string& shapes);

}  // namespace quillmor::records
