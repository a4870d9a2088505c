/*
 * Asks the user where a file that the web context downloads should go, then reports how the save
 * ended. A "download-started" signal makes one DownloadSave, which from then on is driven by
 * signals: "decide-destination" opens the save dialog, its answer sets a destination or cancels,
 * and "finished" deletes the object. The state of a save lives in its own object, so several can
 * run side by side. "failed" arrives before "finished" and sets failed_, which keeps a failed save
 * from being announced as saved.
 */
#include "shell/gtk_downloads.hpp"

#include <memory>
#include <string>

#include "lib/logging.hpp"
#include "shell/native_dialog_texts.hpp"

namespace quillmor::shell {
namespace {

// One download from its start to its end; it owns a reference to the download meanwhile, and
// deletes itself when the download has finished (or failed).
class DownloadSave {
 public:
  // The handlers get a bare pointer to this object, so it must be on the heap: on_finished ends it
  // with delete.
  DownloadSave(WebKitDownload* download, GtkWindow* parent, std::string locale, DownloadSavedListener saved)
      : download_(WEBKIT_DOWNLOAD(g_object_ref(download))),
        parent_(parent),
        locale_(std::move(locale)),
        saved_(std::move(saved)) {
    g_signal_connect(download_, "decide-destination", G_CALLBACK(&DownloadSave::on_decide_destination), this);
    g_signal_connect(download_, "created-destination", G_CALLBACK(&DownloadSave::on_created_destination), this);
    g_signal_connect(download_, "failed", G_CALLBACK(&DownloadSave::on_failed), this);
    g_signal_connect(download_, "finished", G_CALLBACK(&DownloadSave::on_finished), this);
  }
  ~DownloadSave() {
    if (chooser_) {
      // The dialog goes with its download: hidden once answered, or still open when the
      // download ended first.
      g_signal_handlers_disconnect_by_data(chooser_, this);
      // Destroying a native dialog closes it but does not drop the reference taken when it was
      // made; the unref does that.
      gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser_));
      g_object_unref(chooser_);
    }
    // Disconnected before the unref: WebKit may still hold the download, and a later signal would
    // reach a deleted object.
    g_signal_handlers_disconnect_by_data(download_, this);
    g_object_unref(download_);
  }
  DownloadSave(const DownloadSave&) = delete;
  DownloadSave& operator=(const DownloadSave&) = delete;

 private:
  // The user chooses the file; the download waits until then.
  static gboolean on_decide_destination(WebKitDownload*, const gchar* suggested, gpointer data) {
    auto* self = static_cast<DownloadSave*>(data);
    const auto& texts = native_dialog_texts(self->locale_);
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(std::string(texts.save_title).c_str(), self->parent_, GTK_FILE_CHOOSER_ACTION_SAVE,
                                    std::string(texts.save).c_str(), std::string(texts.cancel).c_str());
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    // GLib returns null when the desktop has no download folder configured; the home folder stands
    // in for it.
    if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) {
      gtk_file_chooser_set_current_folder(files, folder);
    } else {
      gtk_file_chooser_set_current_folder(files, g_get_home_dir());
    }
    // A null or empty suggestion becomes "download", so the name field never starts blank.
    gtk_file_chooser_set_current_name(files, suggested && *suggested ? suggested : "download");
    self->chooser_ = chooser;
    g_signal_connect(chooser, "response", G_CALLBACK(&DownloadSave::on_chosen), self);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    // TRUE tells WebKit that the destination comes later, so this returns while the dialog is
    // still open; on_chosen then has to set a destination or cancel.
    return TRUE;
  }

  static void on_chosen(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* self = static_cast<DownloadSave*>(data);
    // Stays null for any response but accept, and also when the chooser has no URI to give; both
    // are taken as a cancel. A string that is returned belongs to this function and is freed
    // below.
    gchar* uri = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(dialog)) : nullptr;
    gtk_native_dialog_hide(dialog);
    if (!uri) {
      // Cancelled: no file, and nothing to report.
      self->cancelled_ = true;
      // cancelled_ is set before this call so that on_failed finds it. Nothing of self is used
      // afterwards, since the cancel leads to "finished", which deletes it.
      webkit_download_cancel(self->download_);
      return;
    }
    // Kept before WebKit creates the file, so a failure before "created-destination" can still
    // name the place.
    self->destination_ = uri;
    // The dialog has asked before replacing a file.
    webkit_download_set_allow_overwrite(self->download_, TRUE);
    webkit_download_set_destination(self->download_, uri);
    g_free(uri);
  }

  static void on_created_destination(WebKitDownload*, const gchar* destination, gpointer data) {
    static_cast<DownloadSave*>(data)->destination_ = destination ? destination : "";
  }

  static void on_failed(WebKitDownload*, GError* error, gpointer data) {
    auto* self = static_cast<DownloadSave*>(data);
    // Set ahead of the early return, because on_finished also runs after a cancel and must not
    // call the listener then.
    self->failed_ = true;
    // The flag covers a cancel in the save dialog, the error code one made elsewhere.
    // g_error_matches accepts a null error and returns false.
    if (self->cancelled_ || g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
      log::info(log::kShell, "download cancelled");
      return;
    }
    std::string cause = error && error->message ? error->message : "unknown error";
    log::warn(log::kShell, "download failed", {{"destination", self->shown_destination()}, {"error", cause}});
    self->report_failure(cause);
  }

  static void on_finished(WebKitDownload*, gpointer data) {
    auto* self = static_cast<DownloadSave*>(data);
    if (!self->failed_) {
      std::string path = self->shown_destination();
      log::info(log::kShell, "download saved", {{"destination", path}});
      if (self->saved_) self->saved_(path);
    }
    // Must stay last: the destructor closes the dialog and drops the download reference, and no
    // member may be read after it.
    delete self;
  }

  std::string shown_destination() const {
    if (destination_.empty()) return {};
    gchar* path = g_filename_from_uri(destination_.c_str(), nullptr, nullptr);
    std::string shown = path ? path : destination_;
    g_free(path);
    return shown;
  }

  void report_failure(const std::string& cause) const {
    const auto& texts = native_dialog_texts(locale_);
    GtkWidget* dialog = gtk_message_dialog_new(parent_, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s", std::string(texts.not_saved).c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), std::string(texts.close).c_str(), GTK_RESPONSE_CLOSE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
    std::string where = shown_destination();
    std::string detail = where.empty() ? cause : where + ": " + cause;
    // Markup is off: the cause and the path are shown as they are.
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), std::string(texts.not_saved_title).c_str());
    // The dialog closes itself on any response and is given no pointer to this object, because
    // "finished" may delete the object while the message is still on screen.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
  }

  WebKitDownload* download_;
  GtkWindow* parent_;
  std::string locale_;
  DownloadSavedListener saved_;
  GtkFileChooserNative* chooser_ = nullptr;
  // A URI, not a path; empty until the user has chosen or WebKit has created the file.
  std::string destination_;
  bool cancelled_ = false;
  bool failed_ = false;
};

}  // namespace

GtkDownloads::GtkDownloads(WebKitWebContext* context, WindowLanguageSource language, DownloadSavedListener saved)
    : context_(WEBKIT_WEB_CONTEXT(g_object_ref(context))), language_(std::move(language)), saved_(std::move(saved)) {
  handler_ = g_signal_connect(context_, "download-started", G_CALLBACK(&GtkDownloads::on_started), this);
}

// Only stops new downloads from being picked up. A running DownloadSave has its own copies of the
// locale and the listener and carries on to its "finished".
GtkDownloads::~GtkDownloads() {
  g_signal_handler_disconnect(context_, handler_);
  g_object_unref(context_);
}

void GtkDownloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  // Owned by the download's own signals from here on: "finished" (which follows a failure too)
  // deletes it.
  auto* self = static_cast<GtkDownloads*>(data);
  // The language and the parent are read at each start, so a later change of either affects only
  // the downloads that follow.
  auto save = std::make_unique<DownloadSave>(download, self->parent_, self->language_ ? self->language_() : std::string(),
                                             self->saved_);
  save.release();
}

}  // namespace quillmor::shell
