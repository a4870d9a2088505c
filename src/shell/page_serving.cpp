#include "shell/page_serving.hpp"

namespace quillmor::shell {

AssetLookup page_asset_lookup(const context::AssetStore& store, BridgeTransport transport) {
  return [&store, script = bridge_script(transport)](std::string_view path) -> std::optional<ServedAsset> {
    auto asset = context::resolve_page_asset(store, path);
    if (!asset) return std::nullopt;
    ServedAsset served;
    served.content_type = asset->content_type;
    served.body = asset->content_type.starts_with("text/html") ? inject_script(asset->body, script) : std::move(asset->body);
    return served;
  };
}

}  // namespace quillmor::shell
