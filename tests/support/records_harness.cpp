/*
 * Runs the program's commands and plain SQL against one database in a temporary folder. The
 * constructor hands the app the same database object that the SQL helpers use, so each side works
 * on the other's data. Commands go through the dispatcher, whose callback is turned into a
 * returned value; the two checking wrappers report a wrong outcome through gtest. Failed SQL, an
 * unknown command or a missing answer is thrown as a runtime_error instead.
 */
#include "support/records_harness.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <stdexcept>

#include "app/command_registry.hpp"
#include "db/statement.hpp"
#include "lib/dispatcher.hpp"

namespace quillmor::testing {

RecordsHarness::RecordsHarness() {
  auto database = db::open_database(dir_.path());
  if (!database) throw std::runtime_error("opening test database: " + database.error().report());
  database_ = *database;
  app_ = std::make_shared<App>();
  register_all_commands(app_->commands);
  app_->states.manage(database_);
}

// The app lets go of the database first, then the harness does; the folder is a member and is
// removed after this body.
RecordsHarness::~RecordsHarness() {
  app_.reset();
  database_.reset();
}

Answer RecordsHarness::call(const std::string& name, Json args) {
  // Long answers are built on a thread of their own; every other answer comes at once.
  auto answered = std::make_shared<std::promise<Answer>>();
  auto answer_text = answered->get_future();
  Call call;
  call.name = name;
  call.args = std::move(args);
  call.app = app_;
  // The responder shares ownership of the promise, so an answer that comes after the timeout below
  // still has a valid promise to fill.
  call.responder = Responder([answered](bool ok, std::string json_text) {
    Answer answer;
    answer.ok = ok;
    answer.raw = json_text;
    auto parsed = Json::parse(json_text);
    if (ok) {
      answer.value = std::move(parsed);
    } else {
      // An error arrives as a JSON string, so parsing strips the quotes and escapes: "\"not
      // found\"" becomes not found.
      answer.error = parsed.get<std::string>();
    }
    answered->set_value(std::move(answer));
  });
  if (!invoke_dispatch(std::move(call))) throw std::runtime_error("no command named " + name);
  if (answer_text.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    throw std::runtime_error("command " + name + " did not answer");
  }
  return answer_text.get();
}

Json RecordsHarness::ok(const std::string& name, Json args) {
  // The arguments are copied, not moved, because the failure message prints them.
  auto answer = call(name, args);
  // EXPECT lets the test go on after a failure; the caller then gets a default value.
  EXPECT_TRUE(answer.ok) << name << " " << args.dump() << " failed: " << answer.error;
  return answer.value;
}

std::string RecordsHarness::err(const std::string& name, Json args) {
  auto answer = call(name, args);
  EXPECT_FALSE(answer.ok) << name << " " << args.dump() << " succeeded: " << answer.value.dump();
  return answer.error;
}

Json RecordsHarness::query(const std::string& sql) {
  // The guard lives until the return, so the lock is held while all rows are read.
  auto guard = database_->lock();
  if (!guard) throw std::runtime_error("database lock: " + guard.error().display());
  auto stmt = db::Statement::prepare(guard->conn(), sql);
  if (!stmt) throw std::runtime_error("prepare " + sql + ": " + stmt.error().display());
  Json rows = Json::array();
  while (true) {
    // A step has three outcomes: an error, false when the rows are used up, or true with a row to
    // read.
    auto row = stmt->step();
    if (!row) throw std::runtime_error("step " + sql + ": " + row.error().display());
    if (!*row) break;
    Json values = Json::array();
    for (int i = 0; i < stmt->column_count(); ++i) {
      // SQLite gives types to values, not columns, so the type is asked anew in each row. Text and
      // blobs both take the default branch.
      switch (stmt->column_type(i)) {
        case SQLITE_NULL: values.push_back(nullptr); break;
        case SQLITE_INTEGER: values.push_back(stmt->int64(i)); break;
        case SQLITE_FLOAT: values.push_back(stmt->real(i)); break;
        default: values.push_back(stmt->text(i)); break;
      }
    }
    rows.push_back(std::move(values));
  }
  return rows;
}

Json RecordsHarness::scalar(const std::string& sql) {
  auto rows = query(sql);
  // A count query gives rows such as [[3]] and returns 3; no rows, or two columns, throws with the
  // rows in the message.
  if (rows.size() != 1 || rows[0].size() != 1) throw std::runtime_error("not one value: " + sql + " -> " + rows.dump());
  return rows[0][0];
}

void RecordsHarness::exec(const std::string& sql) {
  auto guard = database_->lock();
  if (!guard) throw std::runtime_error("database lock: " + guard.error().display());
  if (auto s = db::exec(guard->conn(), sql.c_str()); !s) throw std::runtime_error(sql + ": " + s.error().display());
}

}  // namespace quillmor::testing
