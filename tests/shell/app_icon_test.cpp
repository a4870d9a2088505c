// The window's icon is the page's logo, drawn from the embedded assets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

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

// The embedded assets reduced to the files of the given paths.
std::vector<context::AssetEntry> only(std::initializer_list<std::string_view> paths) {
  std::vector<context::AssetEntry> kept;
  for (const auto& entry : context::embedded_asset_entries()) {
    if (std::find(paths.begin(), paths.end(), entry.path) != paths.end()) kept.push_back(entry);
  }
  return kept;
}

// The window's icon comes from the PNG drawn ahead, so the window never draws the SVG; that PNG
// must still be the SVG's picture at its size (redraw it when the logo changes).
TEST(AppIcon, TheWindowsIconIsTheLogoDrawnAheadAndNeedsNoSvg) {
  const auto png_only = only({shell::kAppIconDrawnAsset});
  ASSERT_EQ(png_only.size(), 1u) << shell::kAppIconDrawnAsset << " is not among the page's files";
  const auto svg_only = only({shell::kAppIconAsset});
  context::AssetStore from_png(png_only), from_svg(svg_only);

  auto drawn_ahead = shell::app_icon(from_png, shell::kAppIconDrawnSize);
  ASSERT_TRUE(drawn_ahead) << drawn_ahead.error().report();
  auto drawn_now = shell::app_icon(from_svg, shell::kAppIconDrawnSize);
  ASSERT_TRUE(drawn_now) << drawn_now.error().report();

  GdkPixbuf* a = drawn_ahead->get();
  GdkPixbuf* b = drawn_now->get();
  ASSERT_EQ(gdk_pixbuf_get_width(a), shell::kAppIconDrawnSize);
  ASSERT_EQ(gdk_pixbuf_get_height(a), shell::kAppIconDrawnSize);
  ASSERT_EQ(gdk_pixbuf_get_width(b), gdk_pixbuf_get_width(a));
  ASSERT_EQ(gdk_pixbuf_get_height(b), gdk_pixbuf_get_height(a));
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(a));
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(b));
  // Another version of the SVG renderer may round an edge pixel differently; a changed logo
  // differs by far more.
  int worst = 0;
  for (int y = 0; y < shell::kAppIconDrawnSize; ++y) {
    const guchar* row_a = gdk_pixbuf_get_pixels(a) + y * gdk_pixbuf_get_rowstride(a);
    const guchar* row_b = gdk_pixbuf_get_pixels(b) + y * gdk_pixbuf_get_rowstride(b);
    for (int i = 0; i < shell::kAppIconDrawnSize * 4; ++i) worst = std::max(worst, std::abs(row_a[i] - row_b[i]));
  }
  EXPECT_LE(worst, 8);

  // Other sizes are drawn from the SVG, which this store lacks.
  EXPECT_FALSE(shell::app_icon(from_png, 64));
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
