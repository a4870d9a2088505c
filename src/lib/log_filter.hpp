#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmor::log {

enum class Level { trace = 0, debug = 1, info = 2, warn = 3, error = 4, off = 5 };

std::string_view level_name(Level level);  // "TRACE" ... "ERROR"

// A target filter: comma-separated directives "target=level", "level" or "target".
// A target matches itself and the module paths below it ("a::b" covers "a::b::c").
class Filter {
 public:
  struct Directive {
    std::string target;  // empty: applies to every target
    Level level;
  };

  // Nothing when any directive does not parse.
  static std::optional<Filter> parse(std::string_view text);
  static Filter default_filter();

  bool enabled(std::string_view target, Level level) const;
  // The directives written back as text that parses to a filter deciding the same ("a=DEBUG,WARN").
  std::string text() const;
  const std::vector<Directive>& directives() const { return directives_; }

 private:
  std::vector<Directive> directives_;
};

inline constexpr std::string_view kDefaultFilter = "quillmor_didadir_lib=info,warn";

}  // namespace quillmor::log
