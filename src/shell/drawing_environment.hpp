#pragma once

#include <span>

// The environment the window's toolkits read when they start, to draw without OpenGL on a machine
// without a graphics processor.
namespace quillmor::shell {

struct EnvironmentSetting {
  const char* name;
  const char* value;
};

// The settings for a machine with or without a render node (has_render_node()): none with one.
std::span<const EnvironmentSetting> drawing_environment(bool render_node);

// Sets each of them that the environment does not name already, so that a variable the user set
// wins. Must run before GTK and the web view start: they read these once, at start.
void apply_drawing_environment(bool render_node);

}  // namespace quillmor::shell
