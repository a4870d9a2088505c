#pragma once

#include "context/asset_store.hpp"
#include "shell/bridge_script.hpp"
#include "shell/loopback_host.hpp"

namespace quillmor::shell {

// Serves the embedded page over the loopback host: the store's lookup order, and the bridge
// script placed in every HTML page.
AssetLookup page_asset_lookup(const context::AssetStore& store, BridgeTransport transport);

}  // namespace quillmor::shell
