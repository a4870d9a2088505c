/*
 * Connects the page's chart analysis commands to the record functions that load and save the
 * shapes drawn for a target. Reading works from a database snapshot as a long answer, while saving
 * runs under the database lock.
 */
#include "commands/chart_analysis.hpp"

#include "commands/db_command.hpp"
#include "lib/args.hpp"
#include "records/chart_analyses.hpp"

namespace quillmor::commands {

void register_chart_analysis_commands(CommandTable& table) {
  table.add("chart_analysis_get", CommandClass::long_answer, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto target = arg<std::string>(call, "target");
    // `target` is copied into the lambda, so the read does not depend on this handler's locals
    // still existing.
    return answer_from_snapshot(call, *database,
                                [target](sqlite3* conn) { return records::get_chart_analysis(conn, target); });
  });
  table.add("chart_analysis_save", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto target = arg<std::string>(call, "target");
    auto shapes = arg<std::string>(call, "shapes");
    return with_lock(*database, [&](sqlite3* conn) { return records::save_chart_analysis(conn, target, shapes); });
  });
}

}  // namespace quillmor::commands
