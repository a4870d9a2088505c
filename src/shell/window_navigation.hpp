#pragma once
// Where a navigation of the window may go: the application's own page loads in it, files the page
// made itself (its blob: addresses) are saved as downloads, and every other address stays out.

#include <string_view>

namespace quillmor::shell {

// The address the window loads: the page of the application's own scheme.
inline constexpr std::string_view kAppOrigin = "quillmor://app";

enum class NavigationTarget {
  own_page,      // the application's page (or the empty page a frame starts with)
  own_download,  // a file the page itself made, to be saved where the user chooses
  elsewhere,     // any other address: never shown in the window
};

// True for an address of the application's own origin.
bool is_own_page(std::string_view uri);

NavigationTarget classify_navigation(std::string_view uri);

}  // namespace quillmor::shell
