// The real program as `quillmor --headless`, fed JSON texts nested far deeper than any record
// through every command that takes JSON text. Those texts are kept as they came or refused with a
// clear error; whatever reads them later (now or after a restart) answers an error, and the core
// never goes down.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/headless_app.hpp"
#include "support/temp_dir.hpp"

namespace quillmor {
namespace {
using nlohmann::json;
using namespace std::chrono_literals;

bool probe_alive(pid_t pid) { return ::kill(pid, 0) == 0; }

// A lot or bean object whose one field nests `levels` arrays deep: the reader takes it as an
// object, and only copying or writing it out would walk the whole depth.
std::string deep_object(std::size_t levels) {
  return R"({"weight_balance":1500,"x":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
}

std::string deep_objects(std::size_t levels) {
  std::string text;
  text.reserve(levels * 6 + 8);
  for (std::size_t i = 0; i < levels; ++i) text += R"({"a":)";
  text += "1";
  text.append(levels, '}');
  return text;
}

const std::size_t kLevels = 1000000;

struct ProbeCall {
  std::string cmd;
  json args;
};

// Sends each call and checks that it was answered and the program is still there.
void send_all(testing::HeadlessApp& app, testing::IpcClient& ipc, const std::vector<ProbeCall>& calls) {
  for (const auto& call : calls) {
    auto answer = ipc.call(call.cmd, call.args, 60s);
    EXPECT_TRUE(probe_alive(app.pid())) << call.cmd;
    if (!answer.ok) EXPECT_TRUE(answer.value.is_string()) << call.cmd;
  }
}

// Every call that reads a stored text back answers, with an error where the text is too deep.
void read_stored(testing::HeadlessApp& app, testing::IpcClient& ipc, const std::string& bean) {
  auto bean_update = ipc.call("inventory_beans_update_local",
                              {{"beanLocalUuid", bean}, {"patchJson", R"({"n":1})"}, {"outboxPayload", "{}"}}, 60s);
  ASSERT_TRUE(probe_alive(app.pid()));
  EXPECT_FALSE(bean_update.ok);
  // The listings hand stored texts over as they are; the core only has to keep serving them.
  for (const char* listing : {"inventory_dry_inventory_list", "inventory_beans_list", "inventory_suppliers_list",
                              "inventory_outbox_pending", "roasts_list", "settings_all", "coffee_profiles_list",
                              "cuppings_list", "schedules_list_unsynced"}) {
    auto answer = ipc.call(listing, json::object(), 60s);
    ASSERT_TRUE(probe_alive(app.pid())) << listing;
    EXPECT_TRUE(answer.ok) << listing << ": " << answer.value;
  }
}

TEST(DeepJsonProbe, DeeplyNestedTextsThroughEveryCommandNeverBringTheCoreDown) {
  testing::TempDir home;
  testing::HeadlessApp::Options options;
  options.home = home.path();
  std::string bean;
  {
    testing::HeadlessApp app(options);
    testing::IpcClient ipc(app.port(), app.token());
    const std::string arrays = deep_object(kLevels);
    const std::string objects = deep_objects(200000);
    const std::string bare = std::string(kLevels, '[') + std::string(kLevels, ']');

    // Lot data received here is read again by every later change of the lot: too deep is refused
    // where it enters, or the lot could never be changed again.
    auto too_deep = ipc.call("inventory_receive_local", {{"lotData", arrays}, {"outboxPayload", bare}}, 60s);
    EXPECT_FALSE(too_deep.ok);
    EXPECT_TRUE(too_deep.value.get<std::string>().starts_with("lot data: nested deeper")) << too_deep.value;

    // A cloud pull leaves out the rows nested too deep for any later change to read them, and
    // keeps the good row beside them.
    const json cloud_rows = json::array(
        {{{"id", 7}, {"data", arrays}, {"created_at", 1}, {"updated_at", 1}},
         {{"id", 8}, {"data", objects}, {"created_at", 1}, {"updated_at", 1}},
         {{"id", 9}, {"data", R"({"weight_balance":10})"}, {"created_at", 1}, {"updated_at", 1}}});
    auto pulled = ipc.call("inventory_upsert_dry_inventory", {{"rows", cloud_rows}}, 60s);
    ASSERT_TRUE(pulled.ok) << pulled.value;
    std::vector<json> stored_ids;
    for (const auto& row : ipc.call("inventory_dry_inventory_list", json::object(), 60s).value) {
      if (!row["id"].is_null()) stored_ids.push_back(row["id"]);
    }
    ASSERT_EQ(stored_ids, std::vector<json>{json(9)});
    auto created = ipc.call("inventory_beans_create_local", {{"beanData", arrays}, {"outboxPayload", bare}}, 60s);
    ASSERT_TRUE(created.ok) << created.value;
    bean = created.value["local_uuid"];

    // A good lot and bean, patched with deep texts: refused, and nothing of them written.
    auto good_lot = ipc.call("inventory_receive_local", {{"lotData", R"({"weight_balance":10})"}, {"outboxPayload", "{}"}});
    auto good_bean = ipc.call("inventory_beans_create_local", {{"beanData", "{}"}, {"outboxPayload", "{}"}});
    ASSERT_TRUE(good_lot.ok && good_bean.ok);
    for (const auto& patch : {arrays, objects, bare}) {
      auto lot_patch = ipc.call("inventory_lot_update_local", {{"lotLocalUuid", good_lot.value["lot_local_uuid"]},
                                                               {"patchJson", patch}, {"outboxPayload", "{}"}}, 60s);
      EXPECT_FALSE(lot_patch.ok);
      EXPECT_EQ(lot_patch.value, "parsing patch json");
      auto bean_patch = ipc.call("inventory_beans_update_local", {{"beanLocalUuid", good_bean.value["local_uuid"]},
                                                                  {"patchJson", patch}, {"outboxPayload", "{}"}}, 60s);
      EXPECT_FALSE(bean_patch.ok);
      EXPECT_EQ(bean_patch.value, "parsing patch json");
      auto roast = ipc.call("roasts_insert", {{"localUuid", "r1"}, {"payloadJson", patch}}, 60s);
      EXPECT_FALSE(roast.ok);
      EXPECT_EQ(roast.value, "parsing roast payload JSON");
      auto profile = ipc.call("hardware_profile_validate", {{"json", patch}}, 60s);
      EXPECT_FALSE(profile.ok);
      ASSERT_TRUE(probe_alive(app.pid()));
    }

    // Every other command that takes a JSON text: kept or refused, answered either way.
    send_all(app, ipc,
             {
                 {"inventory_suppliers_create_local", {{"supplierData", arrays}, {"outboxPayload", bare}}},
                 {"inventory_upsert_beans", {{"rows", cloud_rows}}},
                 {"inventory_upsert_suppliers", {{"rows", cloud_rows}}},
                 {"inventory_upsert_warehouse_locations", {{"rows", cloud_rows}}},
                 {"inventory_outbox_enqueue_generic", {{"eventType", "x"}, {"payloadJson", arrays}}},
                 {"chart_analysis_save", {{"target", "t"}, {"shapes", arrays}}},
                 {"chart_analysis_get", {{"target", "t"}}},
                 {"settings_set", {{"key", "deep"}, {"value", arrays}}},
                 {"hardware_profile_export", {{"json", arrays}}},
                 {"inventory_lot_delete_local",
                  {{"lotLocalUuid", good_lot.value["lot_local_uuid"]}, {"outboxPayload", objects}}},
             });
    auto pending = ipc.call("inventory_outbox_pending", json::object(), 60s);
    ASSERT_TRUE(pending.ok);
    for (const auto& event : pending.value) {
      auto done = ipc.call("inventory_outbox_complete",
                           {{"eventUuid", event["event_uuid"]}, {"cloudId", 1}, {"resultJson", arrays}}, 60s);
      ASSERT_TRUE(probe_alive(app.pid()));
      EXPECT_TRUE(done.ok || done.value.is_string());
      break;
    }

    read_stored(app, ipc, bean);
  }
  // What was stored is still there after a restart, and reading it is still only an error.
  testing::HeadlessApp again(options);
  testing::IpcClient ipc(again.port(), again.token());
  read_stored(again, ipc, bean);
  EXPECT_TRUE(ipc.call("settings_set", {{"key", "k"}, {"value", "v"}}).ok);
}

}  // namespace
}  // namespace quillmor
