/*
 * Checks which drawing variables apply_drawing_environment sets, depending on whether a render
 * node exists and what the environment already holds.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/drawing_environment.hpp"
#include "support/isolated_home.hpp"

namespace quillmor::shell {
namespace {

// Keeps an unset variable apart from one set to an empty text, which the comparison below needs.
std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(DrawingEnvironment, SetWithoutARenderNodeOnlyAndNeverOverTheUsersChoice) {
  using Env = std::map<std::string, std::optional<std::string>>;
  // The variables before the call and after it; nullopt stands for unset. The two are decided
  // separately: with GDK_GL at "always", the other one is still set to "1".
  struct Case {
    const char* what;
    bool render_node;
    Env before;
    Env expected;
  };
  const std::vector<Case> cases = {
      {"a GPU: the toolkits choose for themselves",
       true,
       {{"GDK_GL", std::nullopt}, {"WEBKIT_DISABLE_DMABUF_RENDERER", std::nullopt}},
       {{"GDK_GL", std::nullopt}, {"WEBKIT_DISABLE_DMABUF_RENDERER", std::nullopt}}},
      {"no GPU: OpenGL stays closed",
       false,
       {{"GDK_GL", std::nullopt}, {"WEBKIT_DISABLE_DMABUF_RENDERER", std::nullopt}},
       {{"GDK_GL", "disable"}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}},
      {"no GPU, the user asked for the GPU buffers",
       false,
       {{"GDK_GL", std::nullopt}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}},
       {{"GDK_GL", "disable"}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}}},
      {"no GPU, the user set GDK's OpenGL",
       false,
       {{"GDK_GL", "always"}, {"WEBKIT_DISABLE_DMABUF_RENDERER", std::nullopt}},
       {{"GDK_GL", "always"}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}},
  };
  for (const auto& c : cases) {
    testing::IsolatedHome home;  // puts every variable back afterwards
    // Variables expected to be unset are removed explicitly, or a value from the environment
    // running the tests would count as the user's choice.
    for (const auto& [name, value] : c.before) {
      if (value) home.set_env(name, *value);
      else home.unset_env(name);
    }
    apply_drawing_environment(c.render_node);
    for (const auto& [name, value] : c.expected) EXPECT_EQ(env(name.c_str()), value) << c.what << ": " << name;
  }
}

}  // namespace
}  // namespace quillmor::shell
