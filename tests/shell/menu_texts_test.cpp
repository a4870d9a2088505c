/*
 * Compares the native menu's titles with the page's own JSON catalogues, for each locale in
 * page_locales(), so that a wording changed on one side alone fails here. The catalogues are read
 * from the web sources by a path relative to the test data folder.
 */
#include "shell/menu_texts.hpp"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

#include "lib/json.hpp"
#include "shell/window_language.hpp"

namespace quillmor::shell {
namespace {

// The page's own catalogue of a language, as the front end ships it.
Json page_catalogue(std::string_view locale) {
  std::ifstream in(std::string(QUILLMOR_TEST_DATA) + "/../../web/src/i18n/catalogues/" + std::string(locale) + ".json");
  // An ASSERT cannot be used in a function that returns a value. After a failed open the empty
  // object makes the caller's at("nav") throw, which ends the test.
  EXPECT_TRUE(in) << locale;
  return in ? Json::parse(in) : Json::object();
}

// The page breaks long words with soft hyphens; a menu title is never broken.
std::string unbroken(std::string text) {
  // The soft hyphen U+00AD is two bytes in UTF-8, hence the erase of 2.
  for (auto at = text.find("\xC2\xAD"); at != std::string::npos; at = text.find("\xC2\xAD")) text.erase(at, 2);
  return text;
}

TEST(MenuTexts, NameThePagesDestinationsAndSectionsAsThePageDoesInEveryLanguage) {
  // Position matters: entry i is the catalogue key for texts.destinations[i], and kSections pairs
  // with texts.sections likewise.
  constexpr std::array<const char*, 8> kDestinations{"liveRoast", "schedule", "roasts",   "inventory",
                                                    "greenBeans", "profiles", "cuppings", "buyGreen"};
  constexpr std::array<const char*, 9> kSections{"sectionAppearance", "sectionUnits",    "sectionChart",
                                                 "sectionRoasting",   "sectionMachines", "sectionTeam",
                                                 "sectionCloud",      "sectionHardware", "sectionAbout"};
  for (auto locale : page_locales()) {
    const auto catalogue = page_catalogue(locale);
    const auto& texts = menu_texts(locale);
    for (std::size_t i = 0; i < kDestinations.size(); ++i) {
      EXPECT_EQ(texts.destinations[i], unbroken(catalogue.at("nav").at(kDestinations[i]).get<std::string>())) << locale << " " << kDestinations[i];
    }
    const auto& preferences = catalogue.at("preferences");
    for (std::size_t i = 0; i < kSections.size(); ++i) {
      EXPECT_EQ(texts.sections[i], unbroken(preferences.at(kSections[i]).get<std::string>())) << locale << " " << kSections[i];
    }
    // The menu item adds an ellipsis that the page's title lacks.
    EXPECT_EQ(texts.preferences, unbroken(preferences.at("title").get<std::string>()) + "\u2026") << locale;
  }
}

}  // namespace
}  // namespace quillmor::shell
