#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "hardware/session/hardware_events.hpp"
#include "hardware/profile/profile.hpp"
#include "hardware/session/session_diagnostics.hpp"
#include "hardware/session/session_driver.hpp"
#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor::hardware {

// One row of `hardware_sessions`.
struct SessionSummary {
  std::string profile_id;
  ConnectorKind connector = ConnectorKind::simulated;
  bool primary = false;
};
Value session_summary_to_json(const SessionSummary& summary);

// The answer of `hardware_status`.
struct HardwareStatusReply {
  bool active = false;
  std::optional<ConnectorKind> connector;
  std::optional<std::string> profile_id;
  DiagnosticsSnapshot diagnostics;
};
Value status_reply_to_json(const HardwareStatusReply& reply);

// The full name of a session thread: "hw:" + the kind's display name + ":" + the profile id.
std::string session_thread_name(const HardwareProfile& profile);

// Owns every running acquisition session: one thread per profile id, at most one primary.
// The shared state `sup`.
class HardwareSupervisor {
 public:
  // Starts a thread that runs `body` under the given full name (tests replace it to make a
  // start fail the way a refusing system would).
  using ThreadStarter = std::function<std::thread(const std::string& full_name, std::function<void()> body)>;

  struct Options {
    SessionTiming timing;
    ConnectorMaker make_connector;  // empty: the factory
    ThreadStarter start_thread;     // empty: a plain std::thread
  };

  HardwareSupervisor();
  explicit HardwareSupervisor(Options options);
  // Asks every session to stop and waits for it, so no thread outlives the state it reports to.
  ~HardwareSupervisor();
  HardwareSupervisor(const HardwareSupervisor&) = delete;
  HardwareSupervisor& operator=(const HardwareSupervisor&) = delete;

  // Starts a session for the profile, first stopping one with the same id and, for a primary
  // start, the previous primary session. Answers once the thread runs.
  Status start(const AppHandle& app, const HardwareProfile& profile, bool primary);
  // Stops every session and forgets the primary.
  void stop_all();
  // Stops one session; forgets the primary when it was this one.
  void stop_one(const std::string& profile_id);

  std::optional<std::string> primary_profile_id() const;
  std::optional<ConnectorKind> primary_connector() const;
  std::optional<HardwareProfile> primary_profile() const;
  // The primary session's counters, else any session's, else the empty snapshot.
  DiagnosticsSnapshot primary_or_any_diagnostics() const;
  // Primary rows first.
  std::vector<SessionSummary> list_sessions() const;
  HardwareStatusReply status() const;

 private:
  struct Session {
    HardwareProfile profile;
    std::shared_ptr<SessionDiagnostics> diagnostics;
    std::shared_ptr<std::atomic<bool>> stop;
    std::thread thread;
    bool primary = false;
    std::shared_ptr<std::atomic<bool>> alive;  // cleared when the thread's body returns
  };

  // Stops and forgets one session; the wait for its thread holds no supervisor lock.
  void stop_session(const std::string& profile_id);
  std::thread start_thread(const std::string& full_name, std::function<void()> body);
  // The primary session, or null; call with `mutex_` held.
  const Session* primary_session() const;
  DiagnosticsSnapshot primary_or_any_diagnostics_locked() const;

  Options options_;
  // Starts and stops run one at a time, so two starts for one id can never leave a thread that
  // nobody can reach any more.
  std::mutex control_mutex_;

  // A session joins the map only once its thread runs, so nothing ever points at one that never ran.
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Session> sessions_;
  std::optional<std::string> primary_;
};

}  // namespace quillmor::hardware
