/*
 * Prints the page and takes PNG pictures of it for callers on any thread. On the main thread,
 * taken to be the one that constructs the object, the work runs directly; from elsewhere it is
 * posted to the main loop's queue while the caller blocks on a future. The view is checked when
 * the work runs, so a window closed in between yields an error.
 */
#include "shell/gtk_window.hpp"

#include <chrono>
#include <future>

namespace quillmor::shell {
namespace {

constexpr auto kSnapshotTimeout = std::chrono::seconds(10);

// Cairo hands the PNG over in pieces, so each call adds to the end of the vector.
cairo_status_t append_png(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

struct SnapshotWait {
  bool done = false;
  cairo_surface_t* surface = nullptr;
  std::string error;
};

}  // namespace

GtkHostWindow::GtkHostWindow(GtkWindow* window, WebKitWebView* view, std::shared_ptr<MainLoopQueue> queue)
    : window_(window), view_(view), queue_(std::move(queue)), main_thread_(std::this_thread::get_id()) {}

Status GtkHostWindow::print() {
  if (on_main_thread()) return print_here();
  auto promise = std::make_shared<std::promise<Status>>();
  auto result = promise->get_future();
  // Holding self keeps this object alive until the queued work has run, even if its other owners
  // let go.
  queue_->post([self = shared_from_this(), promise] { promise->set_value(self->print_here()); });
  return result.get();
}

Status GtkHostWindow::print_here() {
  if (!view_) return Error("the window is closed");
  WebKitPrintOperation* operation = webkit_print_operation_new(view_);
  webkit_print_operation_run_dialog(operation, window_);
  g_object_unref(operation);
  return {};
}

Result<std::vector<std::uint8_t>> GtkHostWindow::snapshot_png() {
  if (on_main_thread()) return snapshot_here();
  auto promise = std::make_shared<std::promise<Result<std::vector<std::uint8_t>>>>();
  auto result = promise->get_future();
  queue_->post([self = shared_from_this(), promise] { promise->set_value(self->snapshot_here()); });
  // The main thread may itself wait 10 seconds for the picture; 5 more, 15 in all, let its own
  // error arrive first. The promise is shared, so a late answer still has somewhere to go.
  if (result.wait_for(kSnapshotTimeout + std::chrono::seconds(5)) != std::future_status::ready) {
    return Error("the window did not answer the snapshot in time");
  }
  return result.get();
}

Result<std::vector<std::uint8_t>> GtkHostWindow::snapshot_here() {
  if (!view_) return Error("the window is closed");
  auto wait = std::make_shared<SnapshotWait>();
  // The callback gets a reference of its own on the heap, as it may run after the deadline, when
  // this function has returned.
  auto* keep = new std::shared_ptr<SnapshotWait>(wait);
  webkit_web_view_get_snapshot(
      view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        std::unique_ptr<std::shared_ptr<SnapshotWait>> state(static_cast<std::shared_ptr<SnapshotWait>*>(data));
        GError* error = nullptr;
        (*state)->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), res, &error);
        if (error) {
          (*state)->error = error->message;
          g_error_free(error);
        }
        (*state)->done = true;
      },
      keep);
  // The caller waits for its picture, as a capture does: run the loop until the snapshot arrives.
  auto deadline = std::chrono::steady_clock::now() + kSnapshotTimeout;
  // A ticking source wakes the loop now and then, so the deadline is seen even when nothing happens.
  guint ticker = g_timeout_add(100, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!wait->done && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  // The ticker's callback asks to continue each time, so it would go on waking the loop if not
  // removed here.
  g_source_remove(ticker);
  if (!wait->done) return Error("the web view did not produce a snapshot in time");
  if (!wait->surface) return Error("snapshot failed: " + (wait->error.empty() ? std::string("no picture") : wait->error));
  std::vector<std::uint8_t> png;
  cairo_status_t status = cairo_surface_write_to_png_stream(wait->surface, append_png, &png);
  cairo_surface_destroy(wait->surface);
  if (status != CAIRO_STATUS_SUCCESS) return Error(std::string("encoding the snapshot failed: ") + cairo_status_to_string(status));
  return png;
}

}  // namespace quillmor::shell
