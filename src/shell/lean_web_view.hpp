#pragma once

#include <webkit2/webkit2.h>

// What the window's web view is set to leave out. The page is one document that is never
// navigated away from, loads its files from memory and draws with HTML, CSS and 2D canvases only.
namespace quillmor::shell {

// No cache of pages gone by, and the smallest cache of resources.
void apply_lean_context(WebKitWebContext* context);

// No 3D, sound, camera, video or page cache; without a GPU, no OpenGL compositing.
void apply_lean_settings(WebKitSettings* settings);

}  // namespace quillmor::shell
