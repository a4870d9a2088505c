#include "hardware/session/supervisor.hpp"

#include <algorithm>
#include <system_error>

#include "hardware/profile/profile_enums.hpp"
#include "hardware/session/thread_name.hpp"
#include "lib/logging.hpp"

namespace quillmor::hardware {

Value session_summary_to_json(const SessionSummary& summary) {
  Value out = Value::object();
  out["profileId"] = summary.profile_id;
  out["connector"] = std::string(connector_display_name(summary.connector));
  out["primary"] = summary.primary;
  return out;
}

Value status_reply_to_json(const HardwareStatusReply& reply) {
  Value out = Value::object();
  out["active"] = reply.active;
  out["connector"] = reply.connector ? Value(std::string(connector_display_name(*reply.connector))) : Value(nullptr);
  out["profileId"] = reply.profile_id ? Value(*reply.profile_id) : Value(nullptr);
  out["diagnostics"] = snapshot_to_json(reply.diagnostics);
  return out;
}

std::string session_thread_name(const HardwareProfile& profile) {
  return "hw:" + std::string(connector_display_name(profile.connector)) + ":" + profile.id;
}

HardwareSupervisor::HardwareSupervisor() : HardwareSupervisor(Options{}) {}

HardwareSupervisor::HardwareSupervisor(Options options) : options_(std::move(options)) {}

HardwareSupervisor::~HardwareSupervisor() {
  std::unordered_map<std::string, SessionHandle> sessions;
  {
    std::lock_guard lock(sessions_mutex_);
    sessions.swap(sessions_);
  }
  for (auto& [id, handle] : sessions) handle.stop->store(true);
  for (auto& [id, handle] : sessions) {
    if (!handle.thread.joinable()) continue;
    // The last holder of the application may be a session thread itself; it cannot wait for
    // its own end.
    if (handle.thread.get_id() == std::this_thread::get_id()) {
      handle.thread.detach();
    } else {
      handle.thread.join();
    }
  }
}

std::thread HardwareSupervisor::start_thread(const std::string& full_name, std::function<void()> body) {
  if (options_.start_thread) return options_.start_thread(full_name, std::move(body));
  return std::thread([full_name, body = std::move(body)] {
    name_current_thread(full_name);
    body();
  });
}

Status HardwareSupervisor::start(const AppHandle& app, const HardwareProfile& profile, bool primary) {
  std::lock_guard control(control_mutex_);
  const std::string& id = profile.id;

  stop_session(id);
  if (primary) {
    const auto previous = primary_profile_id();
    if (previous && *previous != id) stop_session(*previous);
  }

  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto diagnostics = std::make_shared<SessionDiagnostics>();
  auto alive = std::make_shared<std::atomic<bool>>(true);
  {
    std::lock_guard lock(profiles_mutex_);
    profiles_.insert_or_assign(id, profile);
  }
  {
    std::lock_guard lock(diagnostics_mutex_);
    diagnostics_.insert_or_assign(id, diagnostics);
  }
  if (primary) {
    std::lock_guard lock(primary_mutex_);
    primary_ = id;
  }

  SessionContext context;
  context.app = app;
  context.profile = profile;
  context.primary = primary;
  context.stop = stop;
  context.diagnostics = diagnostics;
  context.timing = options_.timing;
  context.make_connector = options_.make_connector;

  const std::string full_name = session_thread_name(profile);
  std::thread thread;
  try {
    thread = start_thread(full_name, [context = std::move(context), alive, full_name]() mutable {
      struct MarkEnded {
        std::atomic<bool>& alive;
        ~MarkEnded() { alive.store(false); }
      } mark{*alive};
      try {
        hardware_driver_loop(std::move(context));
      } catch (const std::exception& e) {
        log::error(log::kHardware, "hardware session ended by an unexpected fault",
                   {{"thread", full_name}, {"error", e.what()}});
      } catch (...) {
        log::error(log::kHardware, "hardware session ended by an unexpected fault", {{"thread", full_name}});
      }
    });
  } catch (const std::system_error& e) {
    // Nothing may point at a session that never ran.
    {
      std::lock_guard lock(profiles_mutex_);
      profiles_.erase(id);
    }
    {
      std::lock_guard lock(diagnostics_mutex_);
      diagnostics_.erase(id);
    }
    if (primary) {
      std::lock_guard lock(primary_mutex_);
      if (primary_ == id) primary_.reset();
    }
    return Error(std::string("spawn hardware supervisor thread: ") + e.what());
  }

  {
    std::lock_guard lock(sessions_mutex_);
    sessions_.insert_or_assign(id, SessionHandle{stop, std::move(thread), profile.connector, primary, alive});
  }
  return {};
}

void HardwareSupervisor::stop_session(const std::string& profile_id) {
  std::optional<SessionHandle> handle;
  {
    std::lock_guard lock(sessions_mutex_);
    auto it = sessions_.find(profile_id);
    if (it != sessions_.end()) {
      handle = std::move(it->second);
      sessions_.erase(it);
    }
  }
  if (handle) {
    handle->stop->store(true);
    if (handle->thread.joinable()) handle->thread.join();
  }
  {
    std::lock_guard lock(profiles_mutex_);
    profiles_.erase(profile_id);
  }
  {
    std::lock_guard lock(diagnostics_mutex_);
    diagnostics_.erase(profile_id);
  }
}

void HardwareSupervisor::stop_all() {
  std::lock_guard control(control_mutex_);
  std::vector<std::string> ids;
  {
    std::lock_guard lock(sessions_mutex_);
    for (const auto& [id, handle] : sessions_) ids.push_back(id);
  }
  for (const auto& id : ids) stop_session(id);
  std::lock_guard lock(primary_mutex_);
  primary_.reset();
}

void HardwareSupervisor::stop_one(const std::string& profile_id) {
  std::lock_guard control(control_mutex_);
  stop_session(profile_id);
  if (primary_profile_id() == profile_id) {
    std::lock_guard lock(primary_mutex_);
    primary_.reset();
  }
}

std::optional<std::string> HardwareSupervisor::primary_profile_id() const {
  std::lock_guard lock(primary_mutex_);
  return primary_;
}

std::optional<ConnectorKind> HardwareSupervisor::primary_connector() const {
  const auto id = primary_profile_id();
  if (!id) return std::nullopt;
  std::lock_guard lock(sessions_mutex_);
  auto it = sessions_.find(*id);
  if (it == sessions_.end()) return std::nullopt;
  return it->second.kind;
}

bool HardwareSupervisor::primary_session_alive() const {
  const auto id = primary_profile_id();
  if (!id) return false;
  std::lock_guard lock(sessions_mutex_);
  auto it = sessions_.find(*id);
  return it != sessions_.end() && it->second.alive->load();
}

std::optional<HardwareProfile> HardwareSupervisor::primary_profile() const {
  const auto id = primary_profile_id();
  if (!id) return std::nullopt;
  std::lock_guard lock(profiles_mutex_);
  auto it = profiles_.find(*id);
  if (it == profiles_.end()) return std::nullopt;
  return it->second;
}

DiagnosticsSnapshot HardwareSupervisor::primary_or_any_diagnostics() const {
  // The one nesting of supervisor locks: diagnostics map, then primary, then one session's record.
  std::lock_guard lock(diagnostics_mutex_);
  const auto id = primary_profile_id();
  if (id) {
    auto it = diagnostics_.find(*id);
    if (it != diagnostics_.end()) return diagnostics_snapshot(*it->second);
  }
  if (!diagnostics_.empty()) return diagnostics_snapshot(*diagnostics_.begin()->second);
  return empty_diagnostics_snapshot();
}

std::vector<SessionSummary> HardwareSupervisor::list_sessions() const {
  std::vector<SessionSummary> rows;
  {
    std::lock_guard lock(sessions_mutex_);
    for (const auto& [id, handle] : sessions_) rows.push_back(SessionSummary{id, handle.kind, handle.primary});
  }
  std::stable_partition(rows.begin(), rows.end(), [](const SessionSummary& row) { return row.primary; });
  return rows;
}

HardwareStatusReply HardwareSupervisor::status() const {
  HardwareStatusReply reply;
  reply.connector = primary_connector();
  // A session whose thread ended on its own is listed until stopped, but it is not active.
  reply.active = reply.connector.has_value() && primary_session_alive();
  if (auto profile = primary_profile()) reply.profile_id = profile->id;
  reply.diagnostics = primary_or_any_diagnostics();
  return reply;
}

}  // namespace quillmor::hardware
