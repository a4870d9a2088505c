#include "commands/roasts_live.hpp"

#include "commands/text_answer.hpp"
#include "lib/app.hpp"
#include "lib/args.hpp"
#include "roasting/roast_keeper.hpp"

namespace quillmor::commands {

using roasting::RoastKeeper;

void register_live_roast_commands(CommandTable& table) {
  // The page's state of the roast in progress, at each change; every other page hears of it.
  table.add("roasts_live_hold", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto keeper = state_arg<RoastKeeper>(call, "keeper");
    auto state = arg<JsonObject>(call, "state").value;
    if (!state.contains("uuid") || !state["uuid"].is_string() ||
        state["uuid"].get<std::string>().empty()) {
      return Error("the roast in progress needs its uuid");
    }
    if (auto s = keeper->hold(state); !s) return Error(s.error()).context("keeping the roast in progress");
    Value held = Value::object();
    held["pageId"] = optional_arg<std::string>(call, "pageId").value_or("");
    held["state"] = state;
    call.app->events.emit("roast:live-held", held);
    return Value(nullptr);
  });
  // The roast was stored as finished, or given up.
  table.add("roasts_live_release", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto keeper = state_arg<RoastKeeper>(call, "keeper");
    auto uuid = arg<std::string>(call, "uuid");
    if (auto s = keeper->release(uuid); !s) return Error(s.error()).context("forgetting the roast in progress");
    Value released = Value::object();
    released["pageId"] = optional_arg<std::string>(call, "pageId").value_or("");
    released["uuid"] = uuid;
    call.app->events.emit("roast:live-released", released);
    return Value(nullptr);
  });
  // The roast in progress with every sample since its pre-roll, or null.
  table.add("roasts_live_get", CommandClass::long_answer, [](Call& call) -> Result<Value> {
    auto keeper = state_arg<RoastKeeper>(call, "keeper");
    const bool take_notice = optional_arg<bool>(call, "takeNotice").value_or(false);
    return answer_with_text(call, keeper->held_json(take_notice));
  });
}

}  // namespace quillmor::commands
