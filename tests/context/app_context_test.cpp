/*
 * Builds the context from the embedded assets and pins its fixed names, versions and window sizes,
 * so changing one of those values means changing it here too.
 */
#include <gtest/gtest.h>

#include "context/app_context.hpp"
#include "context/embedded_assets.hpp"

namespace quillmor::context {
namespace {

TEST(AppContext, IsBuiltOnItsOwnThreadWithTheFixedValues) {
  auto context = build_context_on_thread(AssetStore(embedded_asset_entries()));
  EXPECT_EQ(context.product_name, "Quillmor");
  EXPECT_EQ(context.version, "1.1.34");
  EXPECT_EQ(context.package.version, "1.1.34");
  EXPECT_EQ(context.package.build_package_name, "quillmor-factory");
  // Only the length is compared, so a rewording of equal length still passes.
  EXPECT_EQ(context.package.description.size(), 79u);
  EXPECT_EQ(context.main_window.label, "main");
  EXPECT_EQ(context.main_window.title, "Ruzazoz");
  EXPECT_EQ(context.main_window.width, 1280.0);
  EXPECT_EQ(context.main_window.height, 800.0);
  EXPECT_EQ(context.main_window.min_width, 960.0);
  EXPECT_EQ(context.main_window.min_height, 600.0);
  // Has to be fatal, since the next check dereferences assets.
  ASSERT_TRUE(context.assets);
  // Fails when the window's page, with a slash put in front, names no embedded asset.
  EXPECT_TRUE(context.assets->get("/" + context.main_window.page));
}

}  // namespace
}  // namespace quillmor::context
