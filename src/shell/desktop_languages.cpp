/*
 * Turns POSIX locale names into language tags, keeping their order of preference.
 */
#include "shell/desktop_languages.hpp"

#include <algorithm>

namespace quillmor::shell {

std::vector<std::string> language_tags(const std::vector<std::string>& locale_names) {
  std::vector<std::string> tags;
  for (const auto& name : locale_names) {
    std::string tag = name.substr(0, name.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX") continue;
    std::replace(tag.begin(), tag.end(), '_', '-');
    // "de_DE.UTF-8" and "de_DE@euro" both become "de-DE"; the first one keeps its place.
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
  }
  return tags;
}

}  // namespace quillmor::shell
