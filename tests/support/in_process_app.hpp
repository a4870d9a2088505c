#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "db/database.hpp"
#include "lib/app.hpp"
#include "lib/json.hpp"
#include "support/temp_dir.hpp"

namespace quillmor::testing {

// The core without a host: a real database in a temp folder, the full command table, and calls
// made the way the shell makes them.
class InProcessApp {
 public:
  struct Answer {
    bool handled = true;  // false: no command has that name
    bool ok = false;
    Json value;  // the result, or the error text as a JSON string
    std::string error() const { return value.is_string() ? value.get<std::string>() : value.dump(); }
  };

  InProcessApp();
  std::shared_ptr<App> app() const { return app_; }
  std::shared_ptr<db::Database> database() const { return database_; }
  const std::filesystem::path& data_dir() const { return dir_.path(); }

  // Dispatches a call and waits for its one answer (asynchronous commands too).
  Answer call(const std::string& name, Json args = Json::object(),
              std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  TempDir dir_;
  std::shared_ptr<db::Database> database_;
  std::shared_ptr<App> app_;
};

}  // namespace quillmor::testing
