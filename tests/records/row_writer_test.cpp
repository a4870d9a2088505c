// Rows written straight into JSON text against the same rows mapped onto JSON values and written
// by the JSON library: a long listing must read byte for byte as the library would have written it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "db/statement.hpp"
#include "records/row_mapper.hpp"

namespace quillmor::records {
namespace {

struct Connection {
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> handle{nullptr, &sqlite3_close};
  Connection() {
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    handle.reset(raw);
  }
};

// One row of every kind of column: text, optional text, integer, optional integer, real and
// optional real, in a table whose columns take whatever is stored.
struct Row {
  const char* name;
  const char* values;  // an SQL value list for the six columns
};

void write_with_both(const db::Statement& stmt, std::string& written, Value& mapped) {
  TextCursor cursor(written);
  RowWriter write(stmt, cursor);
  write.text("name", 0)
      .optional_text("note", 1)
      .integer("count", 2)
      .optional_integer("cloudId", 3)
      .real("weightKg", 4)
      .optional_real("lossPct", 5);
  EXPECT_TRUE(write.finish()) << write.failure();
  cursor.close();
  RowMapper map(stmt, mapped);
  map.text("name", 0)
      .optional_text("note", 1)
      .integer("count", 2)
      .optional_integer("cloudId", 3)
      .real("weightKg", 4)
      .optional_real("lossPct", 5);
  EXPECT_TRUE(map.ok()) << map.failure();
}

TEST(RowWriter, WritesEachRowExactlyAsTheLibraryWritesItsMappedValue) {
  const Row rows[] = {
      {"plain", "'Ethiopia Guji', 'light', 7, 12, 12.0, 15.5"},
      {"nulls", "'', NULL, 0, NULL, 0, NULL"},
      {"escapes", "'a \"quoted\" \\ name', char(10, 9, 1, 31), -3, 9007199254740993, -0.0, 1e300"},
      {"stored json", "'{\"lot_id\":1,\"patch\":{\"notes\":\"moved to rack 4\"}}', '[]', 1, 2, 0.1, 2.5e-8"},
      {"non-ascii", "'Caf' || char(233) || ' ' || char(8364) || char(128512), 'Kenia AA', 5, NULL, 10.2, 1234567.125"},
      {"integers as reals", "'x', NULL, 9223372036854775807, -9223372036854775807, 612, 3"},
      {"long", "hex(zeroblob(700)) || '\"', replace(hex(zeroblob(300)), '00', 'a\\'), 1, 1, 1.0e15, 123456789012345678.0"},
  };
  for (const auto& row : rows) {
    Connection conn;
    const std::string sql = std::string("SELECT ") + row.values;
    auto stmt = db::Statement::prepare(conn.handle.get(), sql);
    ASSERT_TRUE(stmt) << row.name << ": " << stmt.error().display();
    auto step = stmt->step();
    ASSERT_TRUE(step && *step) << row.name;
    std::string written = "[";
    Value mapped = Value::object();
    write_with_both(*stmt, written, mapped);
    EXPECT_EQ(written, "[" + mapped.dump()) << row.name;
  }
}

TEST(RowWriter, RefusesAValueItsKeyCannotTakeInTheMappersOwnWords) {
  const char* rows[] = {
      "SELECT 'name', NULL, 'seven', NULL, 1.0, NULL",     // text in an integer column
      "SELECT 'name', NULL, 7, 2.5, 1.0, NULL",            // a real in an optional integer column
      "SELECT 'name', NULL, 7, NULL, 'heavy', NULL",       // text in a real column
      "SELECT 42, NULL, 7, NULL, 1.0, NULL",               // a number in a text column
      "SELECT 'name', x'00ff', 7, NULL, 1.0, NULL",        // a blob in an optional text column
  };
  for (const char* sql : rows) {
    Connection conn;
    auto stmt = db::Statement::prepare(conn.handle.get(), sql);
    ASSERT_TRUE(stmt) << sql;
    ASSERT_TRUE(*stmt->step());
    std::string written;
    TextCursor cursor(written);
    RowWriter write(*stmt, cursor);
    write.text("name", 0)
        .optional_text("note", 1)
        .integer("count", 2)
        .optional_integer("cloudId", 3)
        .real("weightKg", 4)
        .optional_real("lossPct", 5);
    Value mapped = Value::object();
    RowMapper map(*stmt, mapped);
    map.text("name", 0)
        .optional_text("note", 1)
        .integer("count", 2)
        .optional_integer("cloudId", 3)
        .real("weightKg", 4)
        .optional_real("lossPct", 5);
    EXPECT_FALSE(write.finish()) << sql;
    EXPECT_FALSE(map.ok()) << sql;
    EXPECT_EQ(write.failure(), map.failure()) << sql;
  }
}

}  // namespace
}  // namespace quillmor::records
