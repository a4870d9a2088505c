#include "shell/lean_web_view.hpp"

#include "shell/render_node.hpp"

namespace quillmor::shell {

void apply_lean_context(WebKitWebContext* context) {
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
}

void apply_lean_settings(WebKitSettings* settings) {
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_webaudio(settings, FALSE);
  webkit_settings_set_enable_media_stream(settings, FALSE);
  webkit_settings_set_enable_media(settings, FALSE);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  // Without a GPU the web view would composite its layers through OpenGL in a software renderer:
  // the same pictures as its own painter draws, at the cost of the renderer's buffers and textures
  // in the web process (about 90 MB on the first screen). With a GPU it composites as usual.
  if (!has_render_node()) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}

}  // namespace quillmor::shell
