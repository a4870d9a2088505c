// A snapshot of a 100 MB database by our backup path (checkpoint, VACUUM INTO, manifest) against
// the sqlite3 command-line tool's own "VACUUM INTO" of the same file, measured in the same run.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "db/backups.hpp"
#include "db/database.hpp"
#include "db/statement.hpp"

extern char** environ;

namespace {

using namespace quillmor;
namespace fs = std::filesystem;

struct Fixture {
  fs::path root;
  std::shared_ptr<db::Database> database;

  Fixture() {
    root = fs::temp_directory_path() / ("quillmor-backup-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    ::setenv("XDG_DATA_HOME", (root / "data").string().c_str(), 1);
    auto data = root / "data" / "io.Quillmor.Ruzazoz";
    database = *db::open_database(data);
    auto guard = database->lock();
    // About 100 MB of chart markup: 100,000 rows of 1,000 characters.
    (void)db::exec(guard->conn(),
                   "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100000) "
                   "INSERT INTO chart_analyses(target, shapes, updated_at) "
                   "SELECT 'roast:' || x, hex(randomblob(500)), x FROM n;");
  }
  ~Fixture() { fs::remove_all(root); }

  fs::path live() const { return root / "data" / "io.Quillmor.Ruzazoz" / "didadir.sqlite"; }
  fs::path backups() const { return root / "data" / "io.Quillmor.Ruzazoz" / "backups"; }
  void clear_backups() const {
    for (const auto& item : fs::directory_iterator(backups())) fs::remove(item.path());
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_Snapshot100MB_ours(benchmark::State& state) {
  auto& f = fixture();
  std::int64_t at = 1;
  for (auto _ : state) {
    auto entry = db::create_backup_snapshot(*f.database, "manual", "bench", std::nullopt, at++);
    if (!entry) state.SkipWithError(entry.error().display().c_str());
    state.PauseTiming();
    f.clear_backups();
    state.ResumeTiming();
  }
}

void BM_Snapshot100MB_reference(benchmark::State& state) {
  auto& f = fixture();
  fs::create_directories(f.backups());
  const std::string target = (f.backups() / "reference.sqlite").string();
  std::string program = "sqlite3";
  std::string db_path = f.live().string();
  std::string sql = "VACUUM INTO '" + target + "'";
  for (auto _ : state) {
    std::vector<char*> argv = {program.data(), db_path.data(), sql.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("sqlite3 could not be started");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("sqlite3 failed");
    state.PauseTiming();
    f.clear_backups();
    state.ResumeTiming();
  }
}

}  // namespace

// No iteration count or real-time flag here: either would add a suffix to the names, and the ratio
// script pairs "NAME/ours" with "NAME/reference" (it compares real times anyway).
BENCHMARK(BM_Snapshot100MB_ours)->Name("Snapshot100MB/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Snapshot100MB_reference)->Name("Snapshot100MB/reference")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
