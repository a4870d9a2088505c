/*
 * Turns the id of a chosen menu item into its effect. Ids are matched as whole names or by prefix,
 * and each match ends in an event on the app's bus, a zoom change or a dispatched command. A
 * command answers through a responder, which turns the outcome back into an event, so failures
 * reach the page the same way as other menu news.
 */
#include "shell/menu_events.hpp"

#include <algorithm>
#include <string>

#include "lib/app.hpp"
#include "lib/bounded_json.hpp"
#include "lib/dispatcher.hpp"
#include "lib/json.hpp"

namespace quillmor::shell {
namespace {

constexpr std::string_view kPrefsPrefix = "prefs_section_";
constexpr std::string_view kNavPrefix = "nav_dest_";

void emit_text(App& app, std::string_view event, std::string_view text) { app.events.emit(event, Value(std::string(text))); }

// The screenshot items reach their commands by name through the dispatcher, exactly as a page's
// call would, with this window as the caller.
void run_menu_command(const std::shared_ptr<App>& app, const std::shared_ptr<HostWindow>& window,
                      const std::string& command, bool report_success) {
  // Held weakly because the answer may come after the app is gone; it is then dropped.
  std::weak_ptr<App> target = app;
  Call call;
  call.name = command;
  call.window_label = "main";
  call.window = window;
  call.responder = Responder([target, report_success](bool ok, std::string json_text) {
    auto app = target.lock();
    if (!app) return;
    auto answer = parse_json(json_text);
    // A JSON string loses its quotes and escapes, so "\"a.png\"" is sent as a.png; other answers
    // go out as raw text.
    std::string text = answer && answer->is_string() ? answer->get<std::string>() : json_text;
    if (!ok) {
      emit_text(*app, "screenshot:error", text);
    } else if (report_success) {
      emit_text(*app, "screenshot:saved", text);
    }
  });
  call.app = app;
  // Copied first, since the call is moved into the dispatcher and an unknown command must still be
  // answered.
  Responder responder = call.responder;
  if (!invoke_dispatch(std::move(call))) responder.err(command_not_found_text(command));
}

}  // namespace

void ZoomState::set(double factor) {
  // At 0.5, zooming out asks for 0.4 and stays at 0.5.
  factor = std::min(std::max(factor, 0.5), 3.0);
  current_ = factor;
  if (apply_) apply_(factor);
}

void on_menu_event(const std::shared_ptr<App>& app_handle, ZoomState& zoom, std::string_view id,
                   std::shared_ptr<HostWindow> window) {
  App& app = *app_handle;
  if (id == "open_prefs") return emit_text(app, "menu:open-preferences", "");
  // The rest of the id is the payload: "prefs_section_x" sends "x".
  if (id.starts_with(kPrefsPrefix)) return emit_text(app, "menu:open-preferences", id.substr(kPrefsPrefix.size()));
  if (id.starts_with(kNavPrefix)) return emit_text(app, "menu:navigate", id.substr(kNavPrefix.size()));
  if (id == "zoom_in") return zoom.zoom_in();
  if (id == "zoom_out") return zoom.zoom_out();
  if (id == "zoom_reset") return zoom.reset();
  if (id == "capture_chart") return emit_text(app, "menu:capture-chart", "");
  if (id == "capture_screenshot") return run_menu_command(app_handle, window, "capture_screenshot", true);
  if (id == "open_screenshots") return run_menu_command(app_handle, window, "open_screenshots_dir", false);
}

}  // namespace quillmor::shell
