// The window's icon is the page's logo, drawn from the embedded assets.
#include <gtest/gtest.h>

#include <array>

#include "context/embedded_assets.hpp"
#include "shell/app_icon.hpp"

namespace quillmor {
namespace {

TEST(AppIcon, DrawsTheEmbeddedLogoAtTheAskedSize) {
  context::AssetStore assets(context::embedded_asset_entries());
  auto icon = shell::app_icon(assets, 64);
  ASSERT_TRUE(icon) << icon.error().report();
  GdkPixbuf* pixbuf = icon->get();
  EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 64);
  EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), 64);
  // The centre of the round mark is drawn (opaque), its corner is not: a picture, not a blank.
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf));
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  auto alpha_at = [&](int x, int y) { return pixels[y * stride + x * 4 + 3]; };
  EXPECT_EQ(alpha_at(10, 32), 255);
  EXPECT_EQ(alpha_at(0, 0), 0);
}

TEST(AppIcon, ALogoMissingFromTheAssetsIsAnError) {
  static constexpr std::array<context::AssetEntry, 0> none{};
  context::AssetStore empty(none);
  auto icon = shell::app_icon(empty, 64);
  ASSERT_FALSE(icon);
  EXPECT_NE(icon.error().display().find("/favicon.svg"), std::string::npos);
}

}  // namespace
}  // namespace quillmor
