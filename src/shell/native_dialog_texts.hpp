#pragma once
// The texts of the window's own dialogs (the save dialog of a download and its failure, the open
// dialog of a file the page asks for, the question before quitting during a roast), in each of the
// page's languages (see window_language.hpp).

#include <string_view>

namespace quillmor::shell {

struct NativeDialogTexts {
  std::string_view save_title;       // the save dialog's title
  std::string_view save;             // its accept button
  std::string_view cancel;           // its cancel button
  std::string_view not_saved_title;  // the failure dialog's title
  std::string_view not_saved;        // its message
  std::string_view close;            // its button
  std::string_view pick_title;       // the open dialog's title
  std::string_view open;             // its accept button (its cancel button is `cancel`)
  std::string_view quit_title;       // the question's title when the window closes during a roast
  std::string_view quit_question;    // its message
  std::string_view quit_detail;      // what quitting does to the roast
  std::string_view keep_roasting;    // the button that keeps the window open
  std::string_view quit_anyway;      // the button that quits
};

// The texts in one of page_locales(); any other code gives the English ones.
const NativeDialogTexts& native_dialog_texts(std::string_view locale);

}  // namespace quillmor::shell
