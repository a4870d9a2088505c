/*
 * Runs device sessions on their own threads and answers questions about them. A start first stops
 * and joins the sessions it replaces, then gives the new thread a stop flag, counters and an alive
 * flag that it shares with the session's map entry. Starts and stops are serialised by
 * control_mutex_, while mutex_ guards the map and the primary id for short spells, so queries need
 * not wait for a thread to end. Where both are needed, control_mutex_ is taken first.
 */
#include "hardware/session/supervisor.hpp"

#include <algorithm>
#include <system_error>

#include "hardware/profile/profile_enums.hpp"
#include "hardware/session/thread_name.hpp"
#include "lib/logging.hpp"
#include "lib/text.hpp"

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
  std::unordered_map<std::string, Session> sessions;
  {
    std::lock_guard lock(mutex_);
    sessions.swap(sessions_);
  }
  // All flags go up before the first join, so the sessions wind down side by side and the wait is
  // about that of the slowest, not the sum.
  for (auto& [id, session] : sessions) session.stop->store(true);
  for (auto& [id, session] : sessions) {
    if (!session.thread.joinable()) continue;
    // The last holder of the application may be a session thread itself; it cannot wait for
    // its own end.
    if (session.thread.get_id() == std::this_thread::get_id()) {
      session.thread.detach();
    } else {
      session.thread.join();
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

  // This joins the old thread, so its loop has finished before a second one is started for the
  // same profile.
  stop_session(id);
  if (primary) {
    const auto previous = primary_profile_id();
    if (previous && *previous != id) stop_session(*previous);
  }

  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto diagnostics = std::make_shared<SessionDiagnostics>();
  auto alive = std::make_shared<std::atomic<bool>>(true);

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
      // Declared ahead of the try block, the guard clears the flag only after the loop has
      // returned and a caught fault has been reported.
      struct MarkEnded {
        std::atomic<bool>& alive;
        ~MarkEnded() { alive.store(false); }
      } mark{*alive};
      // The loop turns every fault of a connection into an error and a reconnect; what still
      // escapes it ends the session, and the page is told so rather than left showing the link.
      const AppHandle app = context.app;
      // The values for reporting are copied out before the context is moved into the loop; report
      // runs after that move and must not read the context.
      const auto diagnostics = context.diagnostics;
      const auto status_name = connector_status_name(context.profile.connector);
      auto report = [&](std::string_view what) {
        const ConnectorError error{ConnectorErrorKind::io, "session ended by an unexpected fault: " +
                                                               bounded_excerpt(what)};
        log::error(log::kHardware, "hardware session ended by an unexpected fault",
                   {{"thread", full_name}, {"error", error.message}});
        emit_hardware_error(app, *diagnostics, error);
        emit_hardware_status(app, status_name, SessionState::error, error.text());
      };
      try {
        hardware_driver_loop(std::move(context));
      } catch (const std::exception& e) {
        report(e.what());
      } catch (...) {
        report("unknown");
      }
    });
  } catch (const std::system_error& e) {
    // A primary start has stopped the previous primary already: no session is primary now.
    if (primary) {
      std::lock_guard lock(mutex_);
      primary_.reset();
    }
    return Error(std::string("spawn hardware supervisor thread: ") + e.what());
  }

  std::lock_guard lock(mutex_);
  // The id is absent here, because stop_session erased it and control_mutex_ keeps other starts
  // out. That matters: assigning over an entry whose thread is still joinable would end the
  // program.
  sessions_.insert_or_assign(id, Session{profile, diagnostics, stop, std::move(thread), primary, alive});
  if (primary) primary_ = id;
  return {};
}

// Takes the entry out of the map under mutex_, then raises the flag and joins without that lock;
// an unknown id does nothing. Callers hold control_mutex_. The join lasts until the driver next
// looks at its flag, so a connect or read in progress has to return first.
void HardwareSupervisor::stop_session(const std::string& profile_id) {
  std::optional<Session> session;
  {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(profile_id);
    if (it == sessions_.end()) return;
    session = std::move(it->second);
    sessions_.erase(it);
  }
  session->stop->store(true);
  if (session->thread.joinable()) session->thread.join();
}

void HardwareSupervisor::stop_all() {
  std::lock_guard control(control_mutex_);
  std::vector<std::string> ids;
  {
    std::lock_guard lock(mutex_);
    // The ids are copied because stop_session locks mutex_ itself and erases from the map being
    // walked here.
    for (const auto& [id, session] : sessions_) ids.push_back(id);
  }
  for (const auto& id : ids) stop_session(id);
  std::lock_guard lock(mutex_);
  primary_.reset();
}

void HardwareSupervisor::stop_one(const std::string& profile_id) {
  std::lock_guard control(control_mutex_);
  stop_session(profile_id);
  std::lock_guard lock(mutex_);
  if (primary_ == profile_id) primary_.reset();
}

// The pointer goes into the map, so it may be used only while the caller keeps mutex_. A primary
// id with no entry answers null as well.
const HardwareSupervisor::Session* HardwareSupervisor::primary_session() const {
  if (!primary_) return nullptr;
  auto it = sessions_.find(*primary_);
  return it == sessions_.end() ? nullptr : &it->second;
}

std::optional<std::string> HardwareSupervisor::primary_profile_id() const {
  std::lock_guard lock(mutex_);
  return primary_;
}

std::optional<ConnectorKind> HardwareSupervisor::primary_connector() const {
  std::lock_guard lock(mutex_);
  const Session* session = primary_session();
  if (!session) return std::nullopt;
  return session->profile.connector;
}

std::optional<HardwareProfile> HardwareSupervisor::primary_profile() const {
  std::lock_guard lock(mutex_);
  const Session* session = primary_session();
  if (!session) return std::nullopt;
  return session->profile;
}

DiagnosticsSnapshot HardwareSupervisor::primary_or_any_diagnostics() const {
  std::lock_guard lock(mutex_);
  return primary_or_any_diagnostics_locked();
}

// Separate from the public method because status() already holds mutex_, and a std::mutex must not
// be locked twice by one thread.
DiagnosticsSnapshot HardwareSupervisor::primary_or_any_diagnostics_locked() const {
  if (const Session* session = primary_session()) return diagnostics_snapshot(*session->diagnostics);
  // The map is unordered, so with several sessions and no primary, which one answers is
  // unspecified.
  if (!sessions_.empty()) return diagnostics_snapshot(*sessions_.begin()->second.diagnostics);
  return empty_diagnostics_snapshot();
}

std::vector<SessionSummary> HardwareSupervisor::list_sessions() const {
  std::vector<SessionSummary> rows;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, session] : sessions_) {
      rows.push_back(SessionSummary{id, session.profile.connector, session.primary});
    }
  }
  std::stable_partition(rows.begin(), rows.end(), [](const SessionSummary& row) { return row.primary; });
  return rows;
}

// One lock covers the whole reply, so the session and its counters are looked up in the same state
// of the map. Without a primary session, connector and profile id stay empty and active stays
// false, yet the counters may still come from another session.
HardwareStatusReply HardwareSupervisor::status() const {
  HardwareStatusReply reply;
  std::lock_guard lock(mutex_);
  // A session whose thread ended on its own is listed until stopped, but it is not active.
  if (const Session* session = primary_session()) {
    reply.connector = session->profile.connector;
    reply.active = session->alive->load();
    reply.profile_id = session->profile.id;
  }
  reply.diagnostics = primary_or_any_diagnostics_locked();
  return reply;
}

}  // namespace quillmor::hardware
