#pragma once

#include <span>

#include "context/asset_store.hpp"

namespace quillmor::context {

// The web front end of this build (web/dist), packed by the asset generator at build time.
std::span<const AssetEntry> embedded_asset_entries();

}  // namespace quillmor::context
