/*
 * Holds back the closing of the window while a roast is in progress, and asks first. The question
 * does not block: the close request is refused at once, and the answer arrives later in on_answer,
 * which closes the window a second time if the user chose so.
 */
#include "shell/gtk_close_guard.hpp"

#include <string>

#include "lib/logging.hpp"
#include "shell/native_dialog_texts.hpp"

namespace quillmor::shell {

GtkCloseGuard::GtkCloseGuard(GtkWindow* window, WindowLanguageSource language, RoastInProgress roast_in_progress)
    : window_(window), language_(std::move(language)), roast_in_progress_(std::move(roast_in_progress)) {
  // The handler keeps a bare `this`, so the guard must live as long as the window can emit the
  // signal.
  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkCloseGuard::on_delete), this);
}

gboolean GtkCloseGuard::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkCloseGuard*>(data);
  // FALSE lets GTK go on to destroy the window, TRUE stops it. Without a callback for the roast
  // the window closes unasked.
  if (self->quitting_ || !self->roast_in_progress_ || !self->roast_in_progress_()) return FALSE;
  self->ask();
  return TRUE;
}

void GtkCloseGuard::ask() {
  // Closed again while the question is open: the same question, brought to the front.
  if (question_) {
    gtk_window_present(GTK_WINDOW(question_));
    return;
  }
  const auto& texts = native_dialog_texts(language_ ? language_() : std::string());
  // The texts go through "%s" so that a percent sign in a translation is not read as a format.
  question_ = gtk_message_dialog_new(window_, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                     GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                     std::string(texts.quit_question).c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(question_), "%s", std::string(texts.quit_detail).c_str());
  gtk_window_set_title(GTK_WINDOW(question_), std::string(texts.quit_title).c_str());
  gtk_dialog_add_button(GTK_DIALOG(question_), std::string(texts.quit_anyway).c_str(), GTK_RESPONSE_ACCEPT);
  gtk_dialog_add_button(GTK_DIALOG(question_), std::string(texts.keep_roasting).c_str(), GTK_RESPONSE_CANCEL);
  // Enter and Escape keep roasting: only a deliberate choice ends the recording.
  gtk_dialog_set_default_response(GTK_DIALOG(question_), GTK_RESPONSE_CANCEL);
  g_signal_connect(question_, "response", G_CALLBACK(&GtkCloseGuard::on_answer), this);
  log::info(log::kShell, "the window asks before closing: a roast is in progress");
  gtk_widget_show(question_);
}

void GtkCloseGuard::on_answer(GtkDialog* dialog, gint response, gpointer data) {
  auto* self = static_cast<GtkCloseGuard*>(data);
  // Cleared before the dialog goes, so the next close request makes a new question instead of
  // presenting a destroyed one.
  self->question_ = nullptr;
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (response != GTK_RESPONSE_ACCEPT) {
    log::info(log::kShell, "the window stays open: the roast goes on");
    return;
  }
  log::info(log::kShell, "the window closes during a roast, as the roaster chose");
  // Must be set before gtk_window_close, which raises delete-event again; otherwise on_delete
  // would ask once more.
  self->quitting_ = true;
  gtk_window_close(self->window_);
}

}  // namespace quillmor::shell
