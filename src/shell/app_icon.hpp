#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "context/asset_store.hpp"
#include "lib/error.hpp"
#include "platform/glib_handles.hpp"

namespace quillmor::shell {

// The page's own logo, the square mark the frame shows, so the window, the task switcher and the
// About dialog carry the same picture as the page.
inline constexpr const char* kAppIconAsset = "/favicon.svg";

// The logo drawn at size × size pixels from the embedded assets.
Result<platform::GObjectPtr<GdkPixbuf>> app_icon(const context::AssetStore& assets, int size);

}  // namespace quillmor::shell
