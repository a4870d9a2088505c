// Records commands through the dispatcher against the same work done with plain prepared SQLite
// statements, measured in the same run. The listings go the page's whole way
// in process: a call message in, the answer's envelope out, as the hosts hand it to the socket.
// Listings read through the database's read-only connection, so their references (a plain read
// of the same columns, every text looked at in place, without a copy) read through that same
// connection: the ratio compares like with like.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <memory>
#include <utility>
#include <stdexcept>
#include <string>

#include "app/command_registry.hpp"
#include "db/database.hpp"
#include "db/statement.hpp"
#include "lib/app.hpp"
#include "lib/dispatcher.hpp"
#include "lib/uuid.hpp"
#include "shell/page_router.hpp"

namespace {

using namespace quillmor;

constexpr int kRows = 10000;
constexpr const char* kSameConnection = "plain read through the read-only connection, as the listing reads";

struct Fixture {
  std::filesystem::path dir;
  std::shared_ptr<db::Database> database;
  std::shared_ptr<App> app = std::make_shared<App>();

  Fixture() {
    dir = std::filesystem::temp_directory_path() / ("quillmor-records-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    database = *db::open_database(dir);
    register_all_commands(app->commands);
    app->states.manage(database);
  }
  ~Fixture() { std::filesystem::remove_all(dir); }

  std::size_t call(const char* name, const Json& args) {
    // Long answers are built on a thread of their own; every other answer comes at once.
    auto answered = std::make_shared<std::promise<std::pair<bool, std::size_t>>>();
    auto answer = answered->get_future();
    Call c;
    c.name = name;
    c.args = args;
    c.app = app;
    c.responder = Responder([answered](bool answer_ok, std::string text) { answered->set_value({answer_ok, text.size()}); });
    invoke_dispatch(std::move(c));
    const auto [ok, size] = answer.get();
    if (!ok) throw std::runtime_error(std::string(name) + " failed");
    return size;
  }

  // A call as the page sends it, answered through the router: the size of the answer message.
  std::size_t page_call(const char* name) {
    const std::string message = std::string(R"({"id":1,"cmd":")") + name + R"(","args":{}})";
    auto answered = std::make_shared<std::promise<std::string>>();
    auto answer_text = answered->get_future();
    shell::route_page_message(app, message, shell::PageOrigin{{"main", true}, nullptr},
                              [answered](std::string text) { answered->set_value(std::move(text)); });
    const std::string answer = answer_text.get();
    if (std::string_view(answer).substr(0, 256).find(R"("ok":)") == std::string_view::npos) throw std::runtime_error(std::string(name) + " failed");
    return answer.size();
  }

  void exec(const char* sql) {
    auto guard = database->lock();
    if (auto s = db::exec(guard->conn(), sql); !s) throw std::runtime_error(s.error().display());
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

Json cloud_rows() {
  Json rows = Json::array();
  for (int i = 1; i <= kRows; ++i) {
    rows.push_back(Json{{"id", i},
                        {"data", R"({"weight_balance":60000,"lot_code":"L-)" + std::to_string(i) + R"(","bean_id":7})"},
                        {"created_at", 1700000000000 + i},
                        {"updated_at", 1700000000000 + i}});
  }
  return rows;
}

void BM_UpsertDryInventory_ours(benchmark::State& state) {
  auto& f = fixture();
  const Json args{{"rows", cloud_rows()}};
  for (auto _ : state) {
    state.PauseTiming();
    f.exec("DELETE FROM dry_inventory");
    state.ResumeTiming();
    f.call("inventory_upsert_dry_inventory", args);
  }
}
BENCHMARK(BM_UpsertDryInventory_ours)->Name("UpsertDryInventory10k/ours")->Unit(benchmark::kMillisecond);

void BM_UpsertDryInventory_reference(benchmark::State& state) {
  auto& f = fixture();
  const Json rows = cloud_rows();
  for (auto _ : state) {
    state.PauseTiming();
    f.exec("DELETE FROM dry_inventory");
    state.ResumeTiming();
    auto guard = f.database->lock();
    auto* conn = guard->conn();
    auto txn = db::Transaction::begin(conn);
    auto lookup = db::Statement::prepare(conn, "SELECT local_uuid FROM dry_inventory WHERE id = ?1");
    auto insert = db::Statement::prepare(conn,
                                         "INSERT INTO dry_inventory (local_uuid, id, data, sync_status, created_at, "
                                         "updated_at, deleted_at) VALUES (?1, ?2, ?3, 'synced', ?4, ?5, NULL)");
    for (const auto& row : rows) {
      lookup->reset().bind(1, row["id"].get<std::int64_t>());
      if (*lookup->step()) throw std::runtime_error("unexpected row");
      lookup->reset();
      insert->reset()
          .bind(1, new_uuid_v4())
          .bind(2, row["id"].get<std::int64_t>())
          .bind(3, row["data"].get<std::string>())
          .bind(4, row["created_at"].get<std::int64_t>())
          .bind(5, row["updated_at"].get<std::int64_t>());
      if (!insert->run()) throw std::runtime_error("insert failed");
    }
    if (!txn->commit()) throw std::runtime_error("commit failed");
  }
}
BENCHMARK(BM_UpsertDryInventory_reference)->Name("UpsertDryInventory10k/reference")->Unit(benchmark::kMillisecond);

// Every listing and its reference read the rows from the database file, none from the write-ahead
// log that the fill left behind, whichever of them runs first.
void checkpoint(sqlite3* conn) {
  if (auto s = db::exec(conn, "PRAGMA wal_checkpoint(TRUNCATE)"); !s) throw std::runtime_error(s.error().display());
}

void fill_outbox(Fixture& f) {
  f.exec("DELETE FROM sync_outbox");
  auto guard = f.database->lock();
  auto* conn = guard->conn();
  auto txn = db::Transaction::begin(conn);
  auto insert = db::Statement::prepare(conn,
                                       "INSERT INTO sync_outbox (event_uuid, event_type, payload, local_uuid, created_at) "
                                       "VALUES (?1, 'lot.update', ?2, ?3, ?4)");
  for (int i = 0; i < kRows; ++i) {
    insert->reset()
        .bind(1, new_uuid_v4())
        .bind(2, R"({"lot_id":)" + std::to_string(i) + R"(,"patch":{"notes":"moved to rack 4"}})")
        .bind(3, new_uuid_v4())
        .bind(4, static_cast<std::int64_t>(1700000000000 + i / 3));
    if (!insert->run()) throw std::runtime_error("fill failed");
  }
  if (!txn->commit()) throw std::runtime_error("commit failed");
  checkpoint(conn);
}

void BM_OutboxPending_ours(benchmark::State& state) {
  auto& f = fixture();
  fill_outbox(f);
  for (auto _ : state) benchmark::DoNotOptimize(f.page_call("inventory_outbox_pending"));
}
// The answer is built on a lane of its own: the time that counts is the caller's wait, not its CPU.
BENCHMARK(BM_OutboxPending_ours)->Name("OutboxPending10k/ours")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OutboxPending_reference(benchmark::State& state) {
  auto& f = fixture();
  fill_outbox(f);
  state.SetLabel(kSameConnection);
  for (auto _ : state) {
    auto guard = f.database->read_lock();
    auto* conn = guard->conn();
    auto stmt = db::Statement::prepare(conn,
                                       "SELECT event_uuid, event_type, payload, local_uuid, created_at, attempts, "
                                       "last_error, completed_at, result FROM sync_outbox WHERE completed_at IS NULL "
                                       "ORDER BY created_at ASC, rowid ASC");
    std::size_t bytes = 0;
    while (*stmt->step()) {
      for (int text : {0, 1, 2, 3, 6, 8}) bytes += stmt->text_view(text).size();
      bytes += static_cast<std::size_t>(stmt->int64(4) + stmt->int64(5));
      bytes += stmt->optional_int64(7).has_value();
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_OutboxPending_reference)->Name("OutboxPending10k/reference")->Unit(benchmark::kMillisecond);

void fill_roasts(Fixture& f, int rows = kRows, std::size_t payload_bytes = 0) {
  f.exec("DELETE FROM roasts");
  // A payload of the size asked for, else the smallest document.
  const std::string payload = payload_bytes == 0 ? "{}" : R"({"samples":")" + std::string(payload_bytes, 's') + R"("})";
  auto guard = f.database->lock();
  auto* conn = guard->conn();
  auto txn = db::Transaction::begin(conn);
  auto insert = db::Statement::prepare(
      conn,
      "INSERT INTO roasts (local_uuid, didadir_event_uuid, roast_schedule_id, payload, bean_name, profile_name, "
      "machine_name, operator_name, batch_number, total_seconds, green_weight_kg, roasted_weight_kg, weight_loss_pct, "
      "started_at, dropped_at, created_at) VALUES (?1, ?2, ?3, ?6, 'Ethiopia Guji', 'Filter light', 'Drum 15', "
      "'Ana', ?4, 612.5, 12.0, 10.2, 15.0, '2026-12-14T08:00:00Z', '2026-12-14T08:10:12Z', ?5)");
  for (int i = 0; i < rows; ++i) {
    insert->reset()
        .bind(1, new_uuid_v4())
        .bind(2, new_uuid_v4())
        .bind(3, static_cast<std::int64_t>(i))
        .bind(4, "B-" + std::to_string(i))
        .bind(5, static_cast<std::int64_t>(1700000000000 + i))
        .bind(6, payload);
    if (!insert->run()) throw std::runtime_error("fill failed");
  }
  if (!txn->commit()) throw std::runtime_error("commit failed");
  checkpoint(conn);
}

// The history's listing over roasts as they are stored (each payload a whole curve, about 100 KB)
// against the same listing over roasts whose payloads are empty: the listed columns are the same,
// so a listing that never reads the payloads takes the same time for both.
constexpr int kRoastsWithCurves = 1000;
constexpr std::size_t kCurveBytes = 100 * 1024;

void BM_RoastsListCurves_ours(benchmark::State& state) {
  auto& f = fixture();
  fill_roasts(f, kRoastsWithCurves, kCurveBytes);
  for (auto _ : state) benchmark::DoNotOptimize(f.page_call("roasts_list"));
}
BENCHMARK(BM_RoastsListCurves_ours)->Name("RoastsList1kWith100KBPayloads/ours")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RoastsListCurves_reference(benchmark::State& state) {
  auto& f = fixture();
  fill_roasts(f, kRoastsWithCurves);
  state.SetLabel("the same listing of 1,000 roasts whose payloads are empty");
  for (auto _ : state) benchmark::DoNotOptimize(f.page_call("roasts_list"));
}
BENCHMARK(BM_RoastsListCurves_reference)->Name("RoastsList1kWith100KBPayloads/reference")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RoastsList_ours(benchmark::State& state) {
  auto& f = fixture();
  fill_roasts(f);
  for (auto _ : state) benchmark::DoNotOptimize(f.page_call("roasts_list"));
}
BENCHMARK(BM_RoastsList_ours)->Name("RoastsList10k/ours")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RoastsList_reference(benchmark::State& state) {
  auto& f = fixture();
  fill_roasts(f);
  state.SetLabel(kSameConnection);
  for (auto _ : state) {
    auto guard = f.database->read_lock();
    auto* conn = guard->conn();
    auto stmt = db::Statement::prepare(conn,
                                       "SELECT local_uuid, didadir_event_uuid, roast_schedule_id, bean_name, "
                                       "profile_name, machine_name, operator_name, batch_number, total_seconds, "
                                       "green_weight_kg, roasted_weight_kg, weight_loss_pct, started_at, dropped_at, "
                                       "created_at, schedule_local_uuid FROM roasts ORDER BY created_at DESC");
    std::size_t bytes = 0;
    while (*stmt->step()) {
      for (int text : {0, 1, 3, 4, 5, 6, 7, 12, 13, 15}) bytes += stmt->text_view(text).size();
      for (int real : {8, 9, 10, 11}) bytes += static_cast<std::size_t>(stmt->real(real));
      bytes += static_cast<std::size_t>(stmt->int64(2) + stmt->int64(14));
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_RoastsList_reference)->Name("RoastsList10k/reference")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
