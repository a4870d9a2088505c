#pragma once

#include <filesystem>

#include "hardware/session/supervisor.hpp"
#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor::hardware {

// The support bundle: the running sessions, the primary session's profile without its secrets and
// its counters. Every object keeps its keys in ascending order.
Json build_diagnostics_bundle(const HardwareSupervisor& supervisor, std::uint64_t exported_at_ms);

// Writes the bundle, indented, as "quillmor-diagnostics-<ms>.json" into `folder` (created when
// missing) and answers the file's path.
Result<std::filesystem::path> write_diagnostics_bundle(const Json& bundle, const std::filesystem::path& folder,
                                                       std::uint64_t file_ms);

}  // namespace quillmor::hardware
