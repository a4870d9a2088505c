#pragma once

#include <string>
#include <vector>

// The languages the desktop asks for, as the page reads them (navigator.languages).
namespace quillmor::shell {

// POSIX locale names in order of preference ("de_DE.UTF-8", "de_DE", "de", "C", as GLib lists
// them from LANGUAGE, LC_ALL, LC_MESSAGES and LANG) as language tags ("de-DE", "de"): codeset and
// modifier dropped, each tag once, "C" and "POSIX" left out.
std::vector<std::string> language_tags(const std::vector<std::string>& locale_names);

}  // namespace quillmor::shell
