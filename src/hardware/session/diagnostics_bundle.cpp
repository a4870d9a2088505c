/*
 * Collects the supervisor's state into one JSON tree and, as a separate step, writes such a tree
 * to disk. Building only reads from the supervisor; writing needs nothing but the finished tree. A
 * failed write comes back as an Error whose text begins with the step that failed.
 */
#include "hardware/session/diagnostics_bundle.hpp"

#include <system_error>

#include "hardware/profile/profile_enums.hpp"
#include "hardware/profile/profile_value.hpp"
#include "platform/atomic_file.hpp"
#include "quillmor/version.hpp"

namespace quillmor::hardware {

Json build_diagnostics_bundle(const HardwareSupervisor& supervisor, std::uint64_t exported_at_ms) {
  Json bundle = Json::object();
  bundle["app"] = "quillmor-factory";
  bundle["appVersion"] = kProductVersion;
  bundle["exportedAt"] = exported_at_ms;
  const auto connector = supervisor.primary_connector();
  bundle["activeConnector"] = connector ? Json(std::string(connector_display_name(*connector))) : Json(nullptr);
  // The snapshot is a Value and the bundle a Json; going through text converts one into the other,
  // and parsing puts the keys in the bundle's order.
  bundle["diagnostics"] = Json::parse(snapshot_to_json(supervisor.primary_or_any_diagnostics()).dump());
  Json sessions = Json::array();
  for (const auto& row : supervisor.list_sessions()) sessions.push_back(Json::parse(session_summary_to_json(row).dump()));
  bundle["sessions"] = std::move(sessions);
  auto profile = supervisor.primary_profile();
  if (profile) {
    profile->network.auth_token.clear();
    bundle["activeProfile"] = hardware_profile_to_value(*profile);
  } else {
    bundle["activeProfile"] = nullptr;
  }
  return bundle;
}

Result<std::filesystem::path> write_diagnostics_bundle(const Json& bundle, const std::filesystem::path& folder,
                                                       std::uint64_t file_ms) {
  std::string text;
  // Serialising comes before any change on disk, so a tree that cannot be dumped leaves no folder
  // behind.
  try {
    text = bundle.dump(2);
  } catch (const std::exception& e) {
    return Error(std::string("serialise bundle: ") + e.what());
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Only the error code counts: create_directories also returns false when the folder already
  // exists.
  if (ec) return Error("create folder: " + ec.message());
  const auto path = folder / ("quillmor-diagnostics-" + std::to_string(file_ms) + ".json");
  if (auto written = platform::write_file_whole(path, text); !written) {
    return Error("write bundle: " + written.error().display());
  }
  return path;
}

}  // namespace quillmor::hardware
