// The window memory bench's reference: the program's window with nothing but an empty page in its
// web view. The same start (drawing environment, toolkits), the same window size, the same web
// view settings, without the core or the page: what the toolkits cost before the program adds
// anything. Prints a line once the empty page has loaded and waits.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

#include "context/app_context.hpp"
#include "shell/drawing_environment.hpp"
#include "shell/lean_web_view.hpp"
#include "shell/render_node.hpp"

namespace {

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  std::puts("empty page loaded (reference)");
  std::fflush(stdout);
}

}  // namespace

int main() {
  using namespace quillmor;
  shell::apply_drawing_environment(shell::has_render_node());
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  const auto size = context::generate_context(context::AssetStore({})).main_window;

  WebKitWebContext* web_context = webkit_web_context_new();
  shell::apply_lean_context(web_context);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(size.width), static_cast<int>(size.height));
  GtkWidget* view = webkit_web_view_new_with_context(web_context);
  shell::apply_lean_settings(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)));
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "", nullptr);
  gtk_widget_show_all(window);
  gtk_main();
}
