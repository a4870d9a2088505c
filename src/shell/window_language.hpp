#pragma once
// The language of the window's own texts (its menu and its dialogs): the one the user chose in the
// page, else the desktop's, as the page picks it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app.hpp"

namespace quillmor::shell {

// Where the window learns its language (one of the page's), asked again whenever it is needed.
using WindowLanguageSource = std::function<std::string()>;

// The page's languages, in the order of its language list; the first is the fallback.
const std::vector<std::string_view>& page_locales();

// The window's language: `chosen` (the page's stored choice) when it is one of the page's
// languages, else the first desktop language tag ("de-DE", "pt") that is one or whose language has
// one, else "en-GB".
std::string window_locale(const std::optional<std::string>& chosen, const std::vector<std::string>& desktop_tags);

// The language the user chose in the page (the setting "locale"), when the database can tell.
std::optional<std::string> chosen_page_locale(const App& app);

// Whether the core's event `name` with `payload_json` may have changed that choice: the setting
// "locale" stored (from any page), or the whole settings table replaced (a restore, a reset).
bool may_change_chosen_locale(std::string_view name, std::string_view payload_json);

}  // namespace quillmor::shell
