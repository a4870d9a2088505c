#pragma once
// The texts of the window's own dialogs (the save dialog of a download and its failure, the open
// dialog of a file the page asks for), in the page's language: the one the user chose in the page, else the desktop's, as the page picks it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app.hpp"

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
};

// Where a dialog learns its language (one of the page's), asked again for each dialog.
using DialogLanguageSource = std::function<std::string()>;

// The page's languages, as its language list has them.
const std::vector<std::string_view>& page_locales();

// The language of the window's dialogs: `chosen` (the page's stored choice) when it is one of the
// page's languages, else the first desktop language tag ("de-DE", "pt") that is one or whose
// language has one, else "en-GB".
std::string dialog_locale(const std::optional<std::string>& chosen, const std::vector<std::string>& desktop_tags);

// The texts in one of page_locales(); any other code gives the English ones.
const NativeDialogTexts& native_dialog_texts(std::string_view locale);

// The language the user chose in the page (the setting "locale"), when the database can tell.
std::optional<std::string> chosen_page_locale(const App& app);

}  // namespace quillmor::shell
