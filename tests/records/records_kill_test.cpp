/*
 * Streams local changes of five kinds into a running app, kills it while requests are under way,
 * and restarts it on the same home directory. The main thread records a change only once it has
 * been answered, and a second thread watches a shared counter to decide when to kill. Afterwards
 * the lists and the pending outbox are compared with that record in both directions: nothing
 * answered may be missing, and no row may lack its event.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/headless_app.hpp"
#include "support/temp_dir.hpp"

namespace quillmor {
namespace {
using nlohmann::json;

// Filled from a successful answer only, so an entry stands for a change the app has confirmed and
// must not lose.
struct AnsweredChange {
  std::string list_command;  // where the changed row shows
  std::string uuid_key;      // the key naming the row in that list
  std::string local_uuid;
  std::string event_uuid;
};

// One local change of each kind in turn, with what its answer names.
AnsweredChange make_change(testing::IpcClient& ipc, int i) {
  const std::string tag = std::to_string(i);
  // The kinds take turns, so the 120 answers awaited before the kill hold 24 of each. For example,
  // i = 7 creates a coffee profile.
  switch (i % 5) {
    case 0: {
      auto a = ipc.call("inventory_receive_local",
                        {{"lotData", R"({"weight_balance":1000,"n":)" + tag + "}"}, {"outboxPayload", "{}"}});
      // A refused change throws as a closed socket does, so it is not recorded and ends the
      // caller's loop.
      if (!a.ok) throw std::runtime_error(a.value.dump());
      return {"inventory_dry_inventory_list", "local_uuid", a.value["lot_local_uuid"], a.value["didadir_event_uuid"]};
    }
    case 1: {
      auto a = ipc.call("inventory_suppliers_create_local", {{"supplierData", "{}"}, {"outboxPayload", tag}});
      if (!a.ok) throw std::runtime_error(a.value.dump());
      return {"inventory_suppliers_list", "local_uuid", a.value["local_uuid"], a.value["didadir_event_uuid"]};
    }
    case 2: {
      auto a = ipc.call("coffee_profiles_create_local", {{"input", {{"name", "p" + tag}}}, {"outboxPayload", tag}});
      if (!a.ok) throw std::runtime_error(a.value.dump());
      return {"coffee_profiles_list", "local_uuid", a.value["local_uuid"], a.value["didadir_event_uuid"]};
    }
    case 3: {
      auto a = ipc.call("cuppings_create_local", {{"input", {{"notes", tag}}}, {"outboxPayload", tag}});
      if (!a.ok) throw std::runtime_error(a.value.dump());
      return {"cuppings_list", "local_uuid", a.value["local_uuid"], a.value["didadir_event_uuid"]};
    }
    default: {
      json input{{"dry_inventory_id", 1}, {"green_weight_kg", 1.0}, {"scheduled_date", "2026-12-14"}};
      auto a = ipc.call("schedules_create_local", {{"input", input}, {"outboxPayload", tag}});
      if (!a.ok) throw std::runtime_error(a.value.dump());
      // This answer is shaped differently from the others: the row sits under schedule, and the
      // event's key is event_uuid.
      return {"schedules_list_unsynced", "local_uuid", a.value["schedule"]["local_uuid"], a.value["event_uuid"]};
    }
  }
}

std::string integrity_check(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  // Without the create flag a missing file is an error instead of a new, empty and therefore sound
  // database. Write access lets SQLite recover from a journal left behind by the kill.
  if (sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and it has to be closed too.
    sqlite3_close(raw);
    return "cannot open";
  }
  // A sound database yields the single row ok. Problems are joined into one text, and a failed
  // prepare leaves it empty, so neither can equal ok.
  std::string result;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) result += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(raw);
  return result;
}

// The process is killed while local changes stream in; every change it had answered must be there
// after a restart, with its outbox event, in a sound database.
TEST(RecordsReliability, KilledMidStreamKeepsEveryAnsweredChange) {
  testing::TempDir home;
  testing::HeadlessApp::Options options;
  options.home = home.path();
  // Declared outside the block because the record must outlive the killed app and its client.
  std::vector<AnsweredChange> answered;
  {
    testing::HeadlessApp app(options);
    testing::IpcClient ipc(app.port(), app.token());
    std::atomic<int> count{0};
    std::thread killer([&] {
      while (count.load() < 120) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      app.kill_hard();
    });
    try {
      // The bound only keeps the loop finite; the kill is expected to end it much earlier through
      // an exception.
      for (int i = 0; i < 100000; ++i) {
        answered.push_back(make_change(ipc, i));
        // Updated after the push, so the killer never counts a change that has not been recorded.
        count.store(static_cast<int>(answered.size()));
      }
    } catch (const std::exception&) {
      // The socket closed under a request: that request was never answered.
    }
    // If the loop stops before 120 answers, the killer would wait forever and the join would hang.
    // This large value releases it.
    count.store(1 << 30);
    killer.join();
    ASSERT_GE(answered.size(), 120u);
  }

  const auto database = home.path() / ".local/share/io.Quillmor.Ruzazoz/didadir.sqlite";
  ASSERT_TRUE(std::filesystem::exists(database));
  // Checked before the restart, while no app has yet opened the file again.
  EXPECT_EQ(integrity_check(database), "ok");

  testing::HeadlessApp restarted(options);
  testing::IpcClient ipc(restarted.port(), restarted.token());
  std::set<std::string> pending_events;
  std::set<std::pair<std::string, std::string>> event_rows;
  auto pending = ipc.call("inventory_outbox_pending");
  ASSERT_TRUE(pending.ok);
  for (const auto& e : pending.value) {
    pending_events.insert(e["event_uuid"].get<std::string>());
    // Only events linked to a local row can be matched against the lists.
    if (e["local_uuid"].is_string()) {
      event_rows.insert({e["event_uuid"].get<std::string>(), e["local_uuid"].get<std::string>()});
    }
  }
  std::map<std::string, std::set<std::string>> listed;
  for (const char* list : {"inventory_dry_inventory_list", "inventory_suppliers_list", "coffee_profiles_list",
                           "cuppings_list", "schedules_list_unsynced"}) {
    auto rows = ipc.call(list);
    ASSERT_TRUE(rows.ok) << list;
    for (const auto& row : rows.value) listed[list].insert(row["local_uuid"].get<std::string>());
  }
  for (const auto& change : answered) {
    EXPECT_TRUE(listed[change.list_command].count(change.local_uuid)) << change.list_command << " " << change.local_uuid;
    // Looks for the pair, so an event that survived but points to another row does not count.
    EXPECT_TRUE(event_rows.count({change.event_uuid, change.local_uuid})) << change.event_uuid;
  }
  // Whatever was written beyond the answered changes came whole: no row without its event.
  for (const auto& [list, uuids] : listed) {
    for (const auto& uuid : uuids) {
      bool has_event = false;
      for (const auto& [event, local] : event_rows) has_event = has_event || local == uuid;
      EXPECT_TRUE(has_event) << list << " " << uuid << " has no outbox event";
    }
  }
}

}  // namespace
}  // namespace quillmor
