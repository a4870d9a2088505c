#include "shell/app_icon.hpp"

#include <string>

namespace quillmor::shell {
namespace {

// An image of the assets decoded by the loader of its type; size > 0 draws a scalable one at
// size × size.
Result<platform::GObjectPtr<GdkPixbuf>> decode_logo(const std::string& image, const char* mime_type, int size) {
  platform::GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_mime_type(mime_type, nullptr));
  if (!loader) return Error(std::string("no image loader reads ") + mime_type + " (for SVG, librsvg2-common is missing)");
  if (size > 0) gdk_pixbuf_loader_set_size(loader.get(), size, size);
  GError* raw = nullptr;
  bool written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(image.data()), image.size(), &raw);
  // The loader must be closed in every case, or it complains when it is finalised.
  if (!gdk_pixbuf_loader_close(loader.get(), written ? &raw : nullptr) || !written) {
    platform::GErrorPtr error(raw);
    return Error(std::string("drawing the logo failed: ") + (error ? error->message : "unknown error"));
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!pixbuf) return Error("drawing the logo gave no picture");
  return platform::GObjectPtr<GdkPixbuf>(GDK_PIXBUF(g_object_ref(pixbuf)));
}

}  // namespace

Result<platform::GObjectPtr<GdkPixbuf>> app_icon(const context::AssetStore& assets, int size) {
  if (size == kAppIconDrawnSize) {
    if (auto png = assets.get(kAppIconDrawnAsset)) return decode_logo(*png, "image/png", 0);
  }
  auto svg = assets.get(kAppIconAsset);
  if (!svg) return Error(std::string("the logo ") + kAppIconAsset + " is not among the page's files");
  return decode_logo(*svg, "image/svg+xml", size);
}

}  // namespace quillmor::shell
