#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "context/asset_store.hpp"
#include "lib/error.hpp"
#include "platform/glib_handles.hpp"

namespace quillmor::shell {

// The page's own logo, the square mark the frame shows, so the window, the task switcher and the
// About dialog carry the same picture as the page.
inline constexpr const char* kAppIconAsset = "/favicon.svg";
// The same logo drawn ahead from the SVG at the window's icon size, as a PNG. Drawing the SVG in
// the window's process would map the SVG renderer's library there for good (about 6 MB) for this
// one picture; a PNG is read by the image library's own reader.
inline constexpr const char* kAppIconDrawnAsset = "/app-icon-256.png";
inline constexpr int kAppIconDrawnSize = 256;

// The logo at size × size pixels from the embedded assets: the PNG drawn ahead at its size, else
// the SVG drawn now.
Result<platform::GObjectPtr<GdkPixbuf>> app_icon(const context::AssetStore& assets, int size);

}  // namespace quillmor::shell
