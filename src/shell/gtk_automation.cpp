/*
 * Lets WebKit automation sessions drive the existing window. Permission is given on the context;
 * each session that starts is then told the program's name and version, and is handed the window's
 * view when it asks for one.
 */
#include "shell/gtk_automation.hpp"

#include <array>
#include <cstdio>

#include "lib/logging.hpp"

namespace quillmor::shell {
namespace {

// Shared by both signal handlers as their user data; the view is only pointed at, not owned.
struct AutomationTarget {
  WebKitWebView* view;
  std::string name;
  std::array<guint64, 3> version{};
};

// Parts that are missing stay zero: "1.2" gives 1, 2, 0, and a text without a leading number gives
// three zeros.
std::array<guint64, 3> version_numbers(const std::string& text) {
  std::array<guint64, 3> numbers{};
  unsigned long long major = 0, minor = 0, micro = 0;
  if (std::sscanf(text.c_str(), "%llu.%llu.%llu", &major, &minor, &micro) >= 1) numbers = {major, minor, micro};
  return numbers;
}

// The driver asks for a browsing context: the window's own view is the one it gets.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<AutomationTarget*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* target = static_cast<AutomationTarget*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, target->name.c_str());
  webkit_application_info_set_version(info, target->version[0], target->version[1], target->version[2]);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), target);
  log::info(log::kShell, "an automation session drives the window", {{"session", webkit_automation_session_get_id(session)}});
}

}  // namespace

void allow_window_automation(WebKitWebContext* context, WebKitWebView* view, const std::string& name,
                             const std::string& version) {
  auto* target = new AutomationTarget{view, name, version_numbers(version)};
  webkit_web_context_set_automation_allowed(context, TRUE);
  // The signal connection owns the target: GLib calls the lambda to delete it when the handler is
  // disconnected, at the latest when the context is finalised.
  g_signal_connect_data(context, "automation-started", G_CALLBACK(on_automation_started), target,
                        [](gpointer data, GClosure*) { delete static_cast<AutomationTarget*>(data); },
                        GConnectFlags{});
  log::warn(log::kShell, "the window may be driven by WebKitWebDriver (--automation)");
}

}  // namespace quillmor::shell
