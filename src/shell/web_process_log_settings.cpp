// The log settings handed to the web content process (see web_process_log_settings.hpp).
#include "shell/web_process_log_settings.hpp"

#include <string>

namespace quillmor::shell {
namespace {

// The filter as directive text, and whether lines are coloured.
constexpr const char* kSettingsType = "(sb)";

}  // namespace

GVariant* web_process_log_settings(const log::Settings& settings) {
  std::string filter = settings.filter.text();
  return g_variant_new(kSettingsType, filter.c_str(), settings.colour ? TRUE : FALSE);
}

std::optional<log::Settings> web_process_log_settings_from(GVariant* variant) {
  if (!variant || !g_variant_is_of_type(variant, G_VARIANT_TYPE(kSettingsType))) return std::nullopt;
  const char* filter_text = nullptr;
  gboolean colour = FALSE;
  g_variant_get(variant, "(&sb)", &filter_text, &colour);  // the text stays the variant's
  auto filter = log::Filter::parse(filter_text);
  if (!filter) return std::nullopt;
  return log::Settings{std::move(*filter), colour != FALSE};
}

}  // namespace quillmor::shell
