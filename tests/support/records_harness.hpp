#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "db/database.hpp"
#include "lib/app.hpp"
#include "lib/json.hpp"
#include "support/temp_dir.hpp"

namespace quillmor::testing {

// A command's answer as the page would see it.
struct Answer {
  bool ok = false;
  Json value;         // the result when ok
  std::string error;  // the error text otherwise
  std::string raw;    // the answer's JSON text as the shell would send it (keys in written order)
};

// A fresh database in a temporary folder with every command registered, driven through the real
// dispatcher the way the shell drives it.
class RecordsHarness {
 public:
  RecordsHarness();
  ~RecordsHarness();
  RecordsHarness(const RecordsHarness&) = delete;
  RecordsHarness& operator=(const RecordsHarness&) = delete;

  Answer call(const std::string& name, Json args = Json::object());
  // Calls a command that must succeed and returns its result.
  Json ok(const std::string& name, Json args = Json::object());
  // Calls a command that must fail and returns its error text.
  std::string err(const std::string& name, Json args = Json::object());

  // Direct SQL for setting up and checking, under the database lock. Rows come back as arrays.
  Json query(const std::string& sql);
  // The single value of a one-row, one-column query.
  Json scalar(const std::string& sql);
  void exec(const std::string& sql);

  db::Database& database() { return *database_; }
  const std::filesystem::path& dir() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::shared_ptr<db::Database> database_;
  std::shared_ptr<App> app_;
};

}  // namespace quillmor::testing
