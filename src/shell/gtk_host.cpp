#include "shell/gtk_host.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <cstdlib>

#include "context/permissions.hpp"
#include "lib/logging.hpp"
#include "shell/app_icon.hpp"
#include "shell/bridge_script.hpp"
#include "shell/desktop_languages.hpp"
#include "shell/drawing_environment.hpp"
#include "shell/glib_log_bridge.hpp"
#include "shell/gtk_automation.hpp"
#include "shell/gtk_close_guard.hpp"
#include "shell/gtk_downloads.hpp"
#include "shell/gtk_file_picker.hpp"
#include "shell/gtk_menu.hpp"
#include "shell/gtk_window.hpp"
#include "shell/lean_web_view.hpp"
#include "shell/main_loop_queue.hpp"
#include "shell/menu_events.hpp"
#include "shell/page_message.hpp"
#include "shell/page_router.hpp"
#include "shell/render_node.hpp"
#include "shell/stop_signals.hpp"
#include "shell/web_process_logging.hpp"
#include "shell/window_language.hpp"

namespace quillmor::shell {
namespace {

constexpr const char* kScheme = "quillmor";
constexpr const char* kMessageHandler = "quillmor";

bool is_own_uri(const char* uri) { return uri && is_own_page(uri); }

std::string base_mime(const std::string& content_type) {
  auto semi = content_type.find(';');
  return semi == std::string::npos ? content_type : content_type.substr(0, semi);
}

// The desktop's languages (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) as language tags, most wanted first.
std::vector<std::string> desktop_language_tags() {
  std::vector<std::string> names;
  for (const gchar* const* name = g_get_language_names(); *name; ++name) names.emplace_back(*name);
  return language_tags(names);
}

class GtkHost {
 public:
  explicit GtkHost(const GtkHostConfig& config)
      : config_(config), queue_(MainLoopQueue::create()), zoom_([this](double factor) { apply_zoom(factor); }) {}

  int run();

 private:
  void build_web_context();
  void set_preferred_languages();
  // The language of the window's own texts (its menu and dialogs), asked again for each: the one
  // chosen in the page, else the desktop's.
  WindowLanguageSource window_language() const {
    return [app = config_.app] { return window_locale(chosen_page_locale(*app), desktop_language_tags()); };
  }
  void build_window();
  void subscribe_events();
  void send_to_page(std::string message_json);

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data);
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data);
  void watch_stop_signals();
  static gboolean on_stop_signal(gpointer data);

  void handle_message(const std::string& text);
  void apply_zoom(double factor) {
    if (!view_) return;
    webkit_web_view_set_zoom_level(view_, factor);
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", factor);
    log::info(log::kShell, "page zoom set", {{"factor", text}});
  }
  // The window and every dialog it opens (About included) show the page's logo.
  void set_icon() {
    auto icon = app_icon(*config_.context->assets, kAppIconDrawnSize);
    if (!icon) {
      log::warn(log::kShell, "the window has no icon", {{"error", icon.error().display()}});
      return;
    }
    gtk_window_set_icon(window_, icon->get());
    gtk_window_set_default_icon(icon->get());
  }

  GtkHostConfig config_;
  std::shared_ptr<MainLoopQueue> queue_;
  ZoomState zoom_;
  WebKitWebContext* web_context_ = nullptr;
  std::unique_ptr<GtkDownloads> downloads_;
  std::unique_ptr<GtkFilePicker> file_picker_;
  WebKitUserContentManager* content_ = nullptr;
  GtkWindow* window_ = nullptr;
  GtkBox* box_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::shared_ptr<GtkHostWindow> host_window_;
  std::unique_ptr<GtkMenuInstaller> menu_;
  std::unique_ptr<GtkCloseGuard> close_guard_;
  int event_subscription_ = 0;
  int language_subscription_ = 0;
  bool page_reached_core_ = false;
  struct StopWatch {
    GtkHost* host = nullptr;
    int signal = 0;
    guint source = 0;
  };
  std::array<StopWatch, std::size(kStopSignals)> stop_watches_{};
};

void GtkHost::build_web_context() {
  // Local storage and the rest of the page's data persist in the data folder, beside the database.
  auto data = (config_.data_dir / "webview").string();
  auto cache = (config_.data_dir / "webview-cache").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  route_web_process_log_records(web_context_);
  set_preferred_languages();
  apply_lean_context(web_context_);

  // Secure, so the page gets a secure context (crypto.randomUUID, storage); CORS-enabled, so its
  // module scripts load from it.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  webkit_web_context_register_uri_scheme(web_context_, kScheme, &GtkHost::on_scheme_request, this, nullptr);
  // The page says where a saved file went (the save dialog is gone by then).
  downloads_ = std::make_unique<GtkDownloads>(web_context_, window_language(), [app = config_.app](const std::string& path) {
    app->events.emit("download:saved", Value(path));
  });

  content_ = webkit_user_content_manager_new();
  std::string script = bridge_script(BridgeTransport::gtk);
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, user_script);
  webkit_user_script_unref(user_script);
  g_signal_connect(content_, "script-message-received::quillmor", G_CALLBACK(&GtkHost::on_script_message), this);
  webkit_user_content_manager_register_script_message_handler(content_, kMessageHandler);
}

// The page picks its language from navigator.languages: those are the desktop's (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG), whichever locales the C library has installed.
void GtkHost::set_preferred_languages() {
  auto tags = desktop_language_tags();
  if (tags.empty()) return;
  std::vector<const gchar*> list;
  for (const auto& tag : tags) list.push_back(tag.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(web_context_, list.data());
}

void GtkHost::build_window() {
  const auto& config = config_.context->main_window;
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, config.title.c_str());
  gtk_window_set_default_size(window_, static_cast<int>(config.width), static_cast<int>(config.height));
  GdkGeometry limits{};
  limits.min_width = static_cast<int>(config.min_width);
  limits.min_height = static_cast<int>(config.min_height);
  gtk_window_set_geometry_hints(window_, nullptr, &limits, GDK_HINT_MIN_SIZE);
  set_icon();
  downloads_->set_parent(window_);
  close_guard_ = std::make_unique<GtkCloseGuard>(window_, window_language(), config_.roast_in_progress);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* self = static_cast<GtkHost*>(data);
                     if (self->host_window_) self->host_window_->closed();
                     self->view_ = nullptr;
                     gtk_main_quit();
                   }),
                   this);

  box_ = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(box_));

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                       content_, "is-controlled-by-automation", gboolean(config_.automation), nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, std::getenv("QUILLMOR_DEVTOOLS") != nullptr);
  apply_lean_settings(settings);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkHost::on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkHost::on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&GtkHost::on_web_process_terminated), this);
  file_picker_ = std::make_unique<GtkFilePicker>(view_, window_language());
  gtk_box_pack_end(box_, GTK_WIDGET(view_), TRUE, TRUE, 0);

  host_window_ = std::make_shared<GtkHostWindow>(window_, view_, queue_);
  menu_ = std::make_unique<GtkMenuInstaller>(window_, box_, view_, window_language(), [this](const std::string& id) {
    on_menu_event(config_.app, zoom_, id, host_window_);
  });
}

void GtkHost::subscribe_events() {
  std::weak_ptr<MainLoopQueue> weak_queue = queue_;
  event_subscription_ = config_.app->events.subscribe_groups([this, weak_queue](std::span<const EventBus::Emitted> events) {
    // A group of events is one call into the page.
    std::string message = events_text(events);
    // Queued under the bus's lock, so the page sees events in the order they were emitted.
    if (auto queue = weak_queue.lock()) queue->post([this, message = std::move(message)]() mutable { send_to_page(std::move(message)); });
  });
  // The menu speaks the stored language, whoever stored it: this window's page, another page on
  // this core, or a restore or a reset that replaced the settings.
  language_subscription_ = config_.app->events.subscribe([this, weak_queue](const std::string& name, const std::string& payload) {
    if (!may_change_chosen_locale(name, payload)) return;
    auto queue = weak_queue.lock();
    if (!queue) return;
    queue->post([this] {
      if (menu_) menu_->follow_page_language();
    });
  });
}

void GtkHost::send_to_page(std::string message_json) {
  if (!view_) return;
  std::string script = "window.__QUILLMOR_IPC_RECEIVE__&&window.__QUILLMOR_IPC_RECEIVE__(" + message_json + ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void GtkHost::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<context::ResolvedAsset> asset;
  if (is_own_uri(uri)) asset = context::resolve_page_asset(*self->config_.context->assets, path ? path : "/");
  if (!asset) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found: %s", path ? path : "");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* body = new std::string(std::move(asset->body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, base_mime(asset->content_type).c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Cache-Control", std::string(context::cache_control_for(asset->path)).c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void GtkHost::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  std::string message = text ? text : "";
  g_free(text);
  self->handle_message(message);
}

void GtkHost::handle_message(const std::string& text) {
  if (!page_reached_core_) {
    page_reached_core_ = true;
    log::info(log::kShell, "page reached the core");
  }
  ReadMessage read = read_page_message(text);
  std::weak_ptr<MainLoopQueue> weak_queue = queue_;
  // Answers may come from any thread; the web view belongs to the main loop.
  PageSend send = [this, weak_queue](std::string answer) {
    auto queue = weak_queue.lock();
    if (!queue) return;
    queue->post([this, answer = std::move(answer)]() mutable { send_to_page(std::move(answer)); });
  };
  const PageOrigin origin{{config_.context->main_window.label, is_own_uri(view_ ? webkit_web_view_get_uri(view_) : nullptr)},
                          host_window_};
  route_read_message(config_.app, std::move(read), origin, send);
}

gboolean GtkHost::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string target = uri ? uri : "";
  switch (classify_navigation(target)) {
    case NavigationTarget::own_page:
      if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) break;
      webkit_policy_decision_use(decision);
      return TRUE;
    case NavigationTarget::own_download:
      // A file the page made (an export): saved where the user chooses, never shown in the window.
      log::info(log::kShell, "the page offers a file", {{"url", target}});
      webkit_policy_decision_download(decision);
      return TRUE;
    case NavigationTarget::elsewhere:
      break;
  }
  // Another origin never loads inside the window; the opener takes what its scope allows.
  webkit_policy_decision_ignore(decision);
  if (context::check_opener_url(target)) {
    // Handing the address over may wait on another program or on D-Bus: not on the main thread.
    self->config_.app->runtime.spawn_blocking([opener = self->config_.opener, target] {
      if (auto opened = opener->open_url(target); !opened) {
        log::warn(log::kShell, "opening a link failed", {{"error", opened.error().display()}});
      }
    });
  } else {
    log::warn(log::kShell, "refused a navigation away from the application", {{"url", target}});
  }
  return TRUE;
}

void GtkHost::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_STARTED) static_cast<GtkHost*>(data)->page_reached_core_ = false;
}

// The page's web process died (it crashed, ran out of memory, or was killed): the window would
// freeze on its last picture. A new process loads the page again, which takes up whatever the core
// keeps (a roast in progress included).
void GtkHost::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED              ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                        : "was ended";
  log::warn(log::kShell, "the page's web process ended; the page is loaded again", {{"reason", why}});
  self->page_reached_core_ = false;
  std::string page = std::string(kAppOrigin) + "/" + self->config_.context->main_window.page;
  webkit_web_view_load_uri(view, page.c_str());
}

// Asked to stop (a logout, a service manager, a terminal), the window closes without asking: no
// one is there to answer, and the program ends in order after it. GLib takes the signal and calls
// back on the main loop, where the window may be touched.
void GtkHost::watch_stop_signals() {
  for (std::size_t i = 0; i < stop_watches_.size(); ++i) {
    stop_watches_[i] = {this, kStopSignals[i], 0};
    stop_watches_[i].source = g_unix_signal_add(kStopSignals[i], &GtkHost::on_stop_signal, &stop_watches_[i]);
  }
}

gboolean GtkHost::on_stop_signal(gpointer data) {
  auto* watch = static_cast<StopWatch*>(data);
  log::info(log::kShell, "asked to stop; the window closes and the program ends in order",
            {{"signal", std::string(stop_signal_name(watch->signal))}});
  GtkHost* self = watch->host;
  if (self->view_) gtk_widget_destroy(GTK_WIDGET(self->window_));
  else gtk_main_quit();
  return G_SOURCE_CONTINUE;
}

int GtkHost::run() {
  build_web_context();
  build_window();
  if (config_.automation) {
    allow_window_automation(web_context_, view_, config_.context->product_name, config_.context->version);
  }
  subscribe_events();

  // The setup hook runs once, when the loop is ready.
  g_idle_add_full(G_PRIORITY_HIGH, +[](gpointer data) -> gboolean {
    auto* self = static_cast<GtkHost*>(data);
    if (self->config_.setup) self->config_.setup(self->menu_.get());
    return G_SOURCE_REMOVE;
  }, this, nullptr);

  std::string page = std::string(kAppOrigin) + "/" + config_.context->main_window.page;
  webkit_web_view_load_uri(view_, page.c_str());
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  watch_stop_signals();
  gtk_main();
  for (auto& watch : stop_watches_) {
    if (watch.source != 0) g_source_remove(watch.source);
  }

  config_.app->events.unsubscribe(event_subscription_);
  config_.app->events.unsubscribe(language_subscription_);
  return 0;
}

}  // namespace

bool gtk_start_on_display() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland)) return false;
  route_glib_log_records();
  apply_drawing_environment(has_render_node());
  return gtk_init_check(nullptr, nullptr);
}

int run_gtk_host(const GtkHostConfig& config) {
  GtkHost host(config);
  return host.run();
}

}  // namespace quillmor::shell
