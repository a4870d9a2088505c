/*
 * Picks one of the page's locales for the window's texts and recognises the events after which
 * that pick may be out of date. The stored setting is read from the database under a read lock. A
 * choice of that kind is weighed first, then the desktop's tags in order, then the first table
 * entry.
 */
#include "shell/window_language.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "db/database.hpp"
#include "lib/json.hpp"
#include "records/settings.hpp"

namespace quillmor::shell {
namespace {

constexpr std::array<std::string_view, 18> kPageLocales{
    "en-GB", "en-US", "de-DE", "it-IT", "fr-FR", "es-ES", "es-419", "pt-BR", "ja-JP",
    "nl-NL", "el-GR", "fi-FI", "et-EE", "lv-LV", "lt-LT", "sk-SK", "sl-SI", "pt-PT",
};

// A desktop language the page has only by its language: the variant the page takes for it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kByLanguage{{
    {"en", "en-GB"},
    {"de", "de-DE"},
    {"it", "it-IT"},
    {"fr", "fr-FR"},
    {"es", "es-419"},
    {"pt", "pt-BR"},
    {"ja", "ja-JP"},
    {"nl", "nl-NL"},
    {"el", "el-GR"},
    {"fi", "fi-FI"},
    {"et", "et-EE"},
    {"lv", "lv-LV"},
    {"lt", "lt-LT"},
    {"sk", "sk-SK"},
    {"sl", "sl-SI"},
}};

bool is_page_locale(std::string_view code) {
  return std::find(kPageLocales.begin(), kPageLocales.end(), code) != kPageLocales.end();
}

std::optional<std::string_view> page_locale_for_tag(std::string_view tag) {
  if (auto it = std::find(kPageLocales.begin(), kPageLocales.end(), tag); it != kPageLocales.end()) return *it;
  // Without a hyphen the whole tag is the language, so "pt" gives "pt-BR"; "de-AT" is cut to "de"
  // and gives "de-DE". A tag such as "de_DE" is not cut and finds nothing.
  const auto language = tag.substr(0, tag.find('-'));
  for (const auto& [prefix, locale] : kByLanguage) {
    if (prefix == language) return locale;
  }
  return std::nullopt;
}

}  // namespace

const std::vector<std::string_view>& page_locales() {
  static const std::vector<std::string_view> locales(kPageLocales.begin(), kPageLocales.end());
  return locales;
}

std::string window_locale(const std::optional<std::string>& chosen, const std::vector<std::string>& desktop_tags) {
  // The stored choice must match a locale exactly: "de" is passed over here, though as a desktop
  // tag it would give "de-DE".
  if (chosen && is_page_locale(*chosen)) return *chosen;
  for (const auto& tag : desktop_tags) {
    if (auto locale = page_locale_for_tag(tag)) return std::string(*locale);
  }
  return std::string(kPageLocales.front());
}

std::optional<std::string> chosen_page_locale(const App& app) {
  auto database = app.states.get<db::Database>();
  if (!database) return std::nullopt;
  auto guard = database->read_lock();
  // No database, no lock and a failed read all look the same to the caller: no choice.
  if (!guard) return std::nullopt;
  auto value = records::settings_get(guard->conn(), "locale");
  if (!value) return std::nullopt;
  return *value;
}

bool may_change_chosen_locale(std::string_view name, std::string_view payload_json) {
  if (name != "settings:changed") return false;
  // Parses without exceptions: malformed text gives a discarded value, which is no object and so
  // counts as no change.
  const Json payload = Json::parse(payload_json, nullptr, false);
  if (!payload.is_object()) return false;
  const auto key = payload.find("key");
  // An object without "key" counts as a possible change, while one naming another setting does
  // not.
  return key == payload.end() || *key == "locale";
}

}  // namespace quillmor::shell
