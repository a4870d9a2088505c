// Settings through the dispatcher against the same statements run directly on SQLite, and the
// round trip of one command over the loopback host's WebSocket.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <filesystem>
#include <thread>

#include "app/command_registry.hpp"
#include "db/database.hpp"
#include "lib/app.hpp"
#include "lib/dispatcher.hpp"
#include "shell/loopback_host.hpp"

namespace {

using namespace quillmor;

// The database and command table shared by the benches here, in a temporary folder named after the
// process id. Both the dispatched commands and the direct statements work on this one database,
// which keeps the pairs comparable.
struct Fixture {
  std::filesystem::path dir;
  std::shared_ptr<db::Database> database;
  std::shared_ptr<App> app = std::make_shared<App>();

  Fixture() {
    dir = std::filesystem::temp_directory_path() / ("quillmor-bench-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left, so the database starts out
    // new.
    std::filesystem::remove_all(dir);
    database = *db::open_database(dir);
    register_all_commands(app->commands);
    app->states.manage(database);
  }
  ~Fixture() { std::filesystem::remove_all(dir); }

  // Sends one command through the dispatcher and throws if it is refused. It suits only commands
  // that answer before invoke_dispatch returns: ok is read straight afterwards, and the responder
  // refers to it on this stack.
  void call(const char* name, Json args) {
    Call c;
    c.name = name;
    c.args = std::move(args);
    c.app = app;
    bool ok = false;
    c.responder = Responder([&](bool answer_ok, std::string) { ok = answer_ok; });
    invoke_dispatch(std::move(c));
    if (!ok) throw std::runtime_error("command failed");
  }
};

Fixture& fixture() {
  // Built on the first call and kept until the program exits; the benches fetch it before their
  // loops, so opening the database is not timed.
  static Fixture f;
  return f;
}

// The conflict clause turns repeated writes of one key into updates, so the table does not grow
// with the number of iterations.
constexpr const char* kUpsert =
    "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";

void settings_set(benchmark::State& state) {
  auto& f = fixture();
  int i = 0;
  for (auto _ : state) f.call("settings_set", {{"key", "bench.key"}, {"value", std::to_string(i++)}});
}
BENCHMARK(settings_set)->Name("settings_set/ours");

void settings_set_direct(benchmark::State& state) {
  auto& f = fixture();
  int i = 0;
  for (auto _ : state) {
    // The lock is taken and the statement prepared anew in each iteration, so their cost is part
    // of the reference figure.
    auto guard = f.database->lock();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(guard->conn(), kUpsert, -1, &stmt, nullptr);
    auto value = std::to_string(i++);
    sqlite3_bind_text(stmt, 1, "bench.key", -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, value.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(stmt);
    sqlite3_finalize(stmt);
  }
}
BENCHMARK(settings_set_direct)->Name("settings_set/reference");

void settings_get(benchmark::State& state) {
  auto& f = fixture();
  // Puts the row in place before timing, so that the loop reads a key that exists.
  f.call("settings_set", {{"key", "bench.key"}, {"value", "1"}});
  for (auto _ : state) f.call("settings_get", {{"key", "bench.key"}});
}
BENCHMARK(settings_get)->Name("settings_get/ours");

void settings_get_direct(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto guard = f.database->lock();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(guard->conn(), "SELECT value FROM settings WHERE key = ?1", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, "bench.key", -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      // The text is copied because SQLite's pointer is no longer valid after the finalize below;
      // DoNotOptimize keeps the compiler from dropping the copy.
      benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
    }
    sqlite3_finalize(stmt);
  }
}
BENCHMARK(settings_get_direct)->Name("settings_get/reference");

// One command's round trip over the loopback WebSocket, the host on its own io thread.
void websocket_round_trip(benchmark::State& state) {
  namespace asio = boost::asio;
  namespace beast = boost::beast;
  auto& f = fixture();
  // The host gets its own context, run by host_thread; the client below uses only blocking calls,
  // so its io is never run.
  asio::io_context host_io;
  shell::LoopbackHost host(f.app, host_io);
  // Port 0 lets the system pick a free one, which the client reads back from host.port().
  // Listening comes before the connect, which would otherwise be refused.
  if (!host.listen(0)) throw std::runtime_error("listen failed");
  std::thread host_thread([&] { host_io.run(); });

  asio::io_context io;
  beast::websocket::stream<asio::ip::tcp::socket> ws(io);
  asio::ip::tcp::resolver resolver(io);
  asio::connect(ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(host.port())));
  ws.handshake("127.0.0.1", "/ipc?token=" + host.token());
  beast::flat_buffer buffer;
  const std::string request = R"({"id":1,"cmd":"settings_get","args":{"key":"bench.key"}})";
  for (auto _ : state) {
    ws.write(asio::buffer(request));
    ws.read(buffer);
    // Reading appends to the buffer, so each reply is removed before the next one arrives.
    buffer.consume(buffer.size());
  }
  // The closing handshake needs the host's loop still running, so the stop comes after it; the
  // join must come before host and host_io are destroyed.
  ws.close(beast::websocket::close_code::normal);
  host_io.stop();
  host_thread.join();
}
// Much of the work happens on the host's thread while this one blocks, so wall time is measured
// and not this thread's CPU time.
BENCHMARK(websocket_round_trip)->Name("command_round_trip_over_websocket")->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
