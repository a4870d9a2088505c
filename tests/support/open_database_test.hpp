// A test with the program's database opened in a home of its own, and a way to run plain SQL on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/database.hpp"
#include "db/statement.hpp"
#include "support/isolated_home.hpp"

namespace quillmor::testing {

class OpenDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = db::open_database(home.data_dir());
    ASSERT_TRUE(opened) << opened.error().report();
    database = *opened;
  }

  void sql(const std::string& text) {
    auto guard = database->lock();
    ASSERT_TRUE(guard);
    auto s = db::exec(guard->conn(), text.c_str());
    ASSERT_TRUE(s) << s.error().report();
  }

  IsolatedHome home;
  std::shared_ptr<db::Database> database;
};

}  // namespace quillmor::testing
