#include "shell/app_icon.hpp"

#include <string>

namespace quillmor::shell {

Result<platform::GObjectPtr<GdkPixbuf>> app_icon(const context::AssetStore& assets, int size) {
  auto svg = assets.get(kAppIconAsset);
  if (!svg) return Error(std::string("the logo ") + kAppIconAsset + " is not among the page's files");
  platform::GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_mime_type("image/svg+xml", nullptr));
  if (!loader) return Error("no image loader reads SVG (librsvg2-common is missing)");
  gdk_pixbuf_loader_set_size(loader.get(), size, size);
  GError* raw = nullptr;
  bool written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(svg->data()), svg->size(), &raw);
  // The loader must be closed in every case, or it complains when it is finalised.
  if (!gdk_pixbuf_loader_close(loader.get(), written ? &raw : nullptr) || !written) {
    platform::GErrorPtr error(raw);
    return Error(std::string("drawing the logo failed: ") + (error ? error->message : "unknown error"));
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!pixbuf) return Error("drawing the logo gave no picture");
  return platform::GObjectPtr<GdkPixbuf>(GDK_PIXBUF(g_object_ref(pixbuf)));
}

}  // namespace quillmor::shell
