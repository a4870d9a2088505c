#include "shell/page_serving.hpp"

namespace quillmor::shell {

AssetLookup page_asset_lookup(const context::AssetStore& store, BridgeTransport transport) {
  return [&store, script = bridge_script(transport)](std::string_view path,
                                                       bool accepts_brotli) -> std::optional<ServedAsset> {
    // A browser that takes Brotli gets the stored bytes as they are. Pages are the exception: the
    // bridge goes into them, and a type known only from the bytes needs them decoded first.
    if (accepts_brotli) {
      if (const auto* entry = context::find_page_entry(store, path)) {
        auto type = context::content_type_for(entry->path, {});
        if (!type.starts_with("text/html") && type != "application/octet-stream") {
          return ServedAsset{std::move(type), std::string(entry->compressed), true,
                             std::string(context::cache_control_for(entry->path))};
        }
      }
    }
    auto asset = context::resolve_page_asset(store, path);
    if (!asset) return std::nullopt;
    ServedAsset served;
    served.content_type = asset->content_type;
    served.cache_control = context::cache_control_for(asset->path);
    served.body = asset->content_type.starts_with("text/html") ? inject_script(asset->body, script) : std::move(asset->body);
    return served;
  };
}

}  // namespace quillmor::shell
