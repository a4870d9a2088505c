#include "shell/drawing_environment.hpp"

#include <array>
#include <cstdlib>

namespace quillmor::shell {
namespace {

// Without a GPU, OpenGL here is the software renderer, and opening it maps its driver and the
// compiler library that driver links, some tens of MB of pages per process before anything is
// drawn. The web view already paints without OpenGL there (apply_lean_settings in the window
// host), yet GTK still opens GLX at start to look for OpenGL visuals, and the web view's own
// side of the window still checks whether the page's frames could come as GPU buffers. Neither
// draws anything the window shows: without them the window's process holds a few MB less and
// shows the same pixels. (The web view's processes still open EGL: WebKit stops without a
// display, so the renderer stays mapped in both of them.)
constexpr std::array kWithoutRenderNode{
    EnvironmentSetting{"GDK_GL", "disable"},
    EnvironmentSetting{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
};

}  // namespace

std::span<const EnvironmentSetting> drawing_environment(bool render_node) {
  if (render_node) return {};
  return kWithoutRenderNode;
}

void apply_drawing_environment(bool render_node) {
  for (const auto& setting : drawing_environment(render_node)) setenv(setting.name, setting.value, 0);
}

}  // namespace quillmor::shell
