#include "hardware/session/session_driver.hpp"

#include <algorithm>

#include "db/database.hpp"
#include "hardware/connectors/connector_factory.hpp"
#include "hardware/session/live_json.hpp"
#include "hardware/session/live_processing.hpp"
#include "hardware/profile/profile_enums.hpp"
#include "hardware/session/roast_tick.hpp"
#include "hardware/session/signal_processing.hpp"
#include "lib/clock.hpp"
#include "lib/logging.hpp"
#include "lib/text.hpp"

namespace quillmor::hardware {
namespace {

using Clock = std::chrono::steady_clock;

// One message the device sent could not be read (not JSON, say), or a Modbus unit answered a
// request with an exception (a gateway whose device restarts): the link itself is fine, so the
// session reports it and goes on with the next read.
bool is_message_fault(ConnectorErrorKind kind) {
  return kind == ConnectorErrorKind::parse_error || kind == ConnectorErrorKind::modbus_protocol;
}

// A fault thrown from inside a connector or the reading path: the page hears of it as an I/O
// error, and the session connects again as after any broken link.
ConnectorError unexpected_fault(std::string_view what) {
  return ConnectorError{ConnectorErrorKind::io, "unexpected fault: " + bounded_excerpt(what)};
}

bool is_retryable_read_error(ConnectorErrorKind kind) {
  switch (kind) {
    case ConnectorErrorKind::busy_port:
    case ConnectorErrorKind::port_not_found:
    case ConnectorErrorKind::modbus_timeout:
    case ConnectorErrorKind::disconnected:
    case ConnectorErrorKind::io: return true;
    default: return false;
  }
}

std::string optional_float_text(const std::optional<float>& value) {
  return value ? float_json(*value).dump() : std::string("null");
}

class SessionDriver {
 public:
  explicit SessionDriver(SessionContext context)
      : ctx_(std::move(context)),
        status_name_(connector_status_name(ctx_.profile.connector)),
        protocol_type_(protocol_type_for(ctx_.profile)),
        ticks_(ctx_.profile.signal) {
    const auto interval = std::chrono::milliseconds(
        std::min<std::uint64_t>(ctx_.profile.read_interval_ms, static_cast<std::uint64_t>(INT32_MAX)));
    read_interval_ = std::max(interval, ctx_.timing.min_read_interval);
    backoff_cap_ms_ = std::max(ctx_.profile.reconnect.max_delay_ms, ctx_.profile.reconnect.base_delay_ms);
    attempt_limit_ = attempt_limit(ctx_.profile.reconnect.max_attempts);
  }

  void run() {
    connector_ = ctx_.make_connector ? ctx_.make_connector(ctx_.profile) : create_connector(ctx_.profile);
    if (!connector_->describe().available) {
      const ConnectorError error{
          ConnectorErrorKind::missing_driver,
          missing_library_text(connector_->kind())
              .value_or(std::string(status_name_) + " driver is not available in this build")};
      end_with_error(error);
      return;
    }
    session_start_ = Clock::now();
    if (stopping()) return stop_sequence();
    while (true) {
      std::optional<ConnectorError> fault;
      try {
        while (connect_phase() && read_phase()) {
        }
        return;
      } catch (const std::exception& e) {
        fault = unexpected_fault(e.what());
      } catch (...) {
        fault = unexpected_fault("unknown");
      }
      if (!recover_from_fault(*fault)) return;
    }
  }

 private:
  bool stopping() const { return ctx_.stop->load(); }

  // Every end caused by a stop leaves the page and the counters at "idle".
  void stop_sequence() {
    connector_->disconnect();
    emit_hardware_status(ctx_.app, status_name_, SessionState::idle, std::nullopt);
    set_diagnostics_state(*ctx_.diagnostics, SessionState::idle);
  }

  // A failure that ends the session: the page hears "error" and the counters keep the error as
  // their last one. Their state stays the last one the link had: "error" is no state of a link.
  void end_with_error(const ConnectorError& error) {
    emit_hardware_error(ctx_.app, *ctx_.diagnostics, error);
    emit_hardware_status(ctx_.app, status_name_, SessionState::error, error.text());
  }

  // Answers true when connected, false when the session has ended.
  bool connect_phase() {
    while (true) {
      if (stopping()) {
        stop_sequence();
        return false;
      }
      const auto state = first_connection_ ? SessionState::connecting : SessionState::reconnecting;
      emit_hardware_status(ctx_.app, status_name_, state, std::nullopt);
      set_diagnostics_state(*ctx_.diagnostics, state);

      auto connected = connector_->connect();
      if (connected) {
        if (!first_connection_) {
          std::lock_guard lock(ctx_.diagnostics->mutex);
          ctx_.diagnostics->reconnects += 1;
        }
        emit_hardware_status(ctx_.app, status_name_, SessionState::connected, std::nullopt);
        set_diagnostics_state(*ctx_.diagnostics, SessionState::connected);
        last_diagnostics_ = Clock::now();
        readings_since_connect_ = false;
        if (stopping()) {
          stop_sequence();
          return false;
        }
        return true;
      }
      emit_hardware_error(ctx_.app, *ctx_.diagnostics, connected.error());
      if (!back_off(connected.error())) return false;
    }
  }

  // One more failed attempt: waits the back-off delay, or gives up when the policy says so.
  // Answers false when the session has ended.
  bool back_off(const ConnectorError& last_error) {
    const auto& policy = ctx_.profile.reconnect;
    if (!policy.enabled) return give_up(last_error);
    attempts_ += 1;
    if (attempt_limit_ < attempts_) return give_up(last_error);
    const auto delay = std::chrono::milliseconds(backoff_delay_ms(policy.base_delay_ms, backoff_cap_ms_, attempts_));
    if (wait_deadline_or_stop(*ctx_.stop, delay, ctx_.timing.wait_step) || stopping()) {
      stop_sequence();
      return false;
    }
    return true;
  }

  bool give_up(const ConnectorError& last_error) {
    emit_hardware_status(ctx_.app, status_name_, SessionState::error, last_error.text());
    return false;
  }

  // Answers true when the session should connect again, false when it has ended.
  bool read_phase() {
    while (true) {
      if (stopping()) {
        stop_sequence();
        return false;
      }
      const auto read_start = Clock::now();
      auto batch = connector_->read(read_start);
      if (!batch && !is_message_fault(batch.error().kind)) return handle_read_error(batch.error());

      if (!batch) {
        emit_hardware_error(ctx_.app, *ctx_.diagnostics, batch.error());
        std::lock_guard lock(ctx_.diagnostics->mutex);
        ctx_.diagnostics->dropped_samples += 1;
      } else if (batch->empty()) {
        std::lock_guard lock(ctx_.diagnostics->mutex);
        ctx_.diagnostics->dropped_samples += 1;
      } else {
        process(*batch);
        attempts_ = 0;
        readings_since_connect_ = true;
      }

      if (Clock::now() - last_diagnostics_ >= ctx_.timing.diagnostics_every) {
        emit_event(ctx_.app, kDiagnosticsEvent, snapshot_to_json(diagnostics_snapshot(*ctx_.diagnostics)));
        last_diagnostics_ = Clock::now();
      }

      const auto spent = Clock::now() - read_start;
      if (spent < read_interval_ && wait_deadline_or_stop(*ctx_.stop, read_interval_ - spent, ctx_.timing.wait_step)) {
        stop_sequence();
        return false;
      }
    }
  }

  // After a thrown fault nothing about the link can be trusted: it is closed, the page is told,
  // and the session connects again (or ends when the policy gives up). Answers false when the
  // session has ended.
  bool recover_from_fault(const ConnectorError& error) {
    emit_hardware_error(ctx_.app, *ctx_.diagnostics, error);
    try {
      connector_->disconnect();
    } catch (...) {
      // The link is dropped with the connector's next connect in any case.
    }
    return connect_again_after(error);
  }

  bool handle_read_error(const ConnectorError& error) {
    emit_hardware_error(ctx_.app, *ctx_.diagnostics, error);
    if (!is_retryable_read_error(error.kind) || !ctx_.profile.reconnect.enabled) {
      emit_hardware_status(ctx_.app, status_name_, SessionState::error, error.text());
      connector_->disconnect();
      return false;
    }
    connector_->disconnect();
    return connect_again_after(error);
  }

  // The link is down: the page hears so, and a link that had given readings connects again at
  // once, while one that gave nothing before it broke counts as a failed attempt, so a peer that
  // accepts and drops at once, or a fault that comes back every time, cannot make the session
  // spin. Answers false when the session has ended.
  bool connect_again_after(const ConnectorError& error) {
    emit_hardware_status(ctx_.app, status_name_, SessionState::disconnected, error.text());
    set_diagnostics_state(*ctx_.diagnostics, SessionState::disconnected);
    first_connection_ = false;
    if (!readings_since_connect_) return back_off(error);
    if (stopping()) {
      stop_sequence();
      return false;
    }
    return true;
  }

  void process(SampleBatch& batch) {
    map_batch(batch, ctx_.profile, protocol_type_);
    auto raw = connector_->last_raw();
    if (raw) {
      auto packet = truncate_last_packet(*raw);
      std::lock_guard lock(ctx_.diagnostics->mutex);
      ctx_.diagnostics->last_packet = std::move(packet);
    }
    // The reading's channels and its tick reach the page as one message.
    std::vector<EventBus::Emitted> reading;
    reading.push_back({std::string(kSamplesEvent), samples_to_json(batch).dump()});
    const auto tick = ticks_.build(batch, Clock::now() - session_start_, static_cast<std::uint64_t>(now_ms()));
    if (ctx_.primary) reading.push_back({std::string(kTickEvent), tick_to_json(tick).dump()});
    emit_events(ctx_.app, std::move(reading));

    {
      const auto now = Clock::now();
      std::lock_guard lock(ctx_.diagnostics->mutex);
      auto& d = *ctx_.diagnostics;
      d.total_samples += 1;
      d.last_sample_ms = static_cast<std::uint64_t>(now_ms());
      d.sample_instants.push_back(now);
      while (!d.sample_instants.empty() && d.sample_instants.front() < now - std::chrono::seconds(10)) {
        d.sample_instants.pop_front();
      }
    }
    if (ctx_.profile.diagnostics_logging) {
      log::debug(log::kHardware, "hw tick",
                 {{"channels", std::to_string(batch.size())},
                  {"bt", optional_float_text(tick.bt_c)},
                  {"et", optional_float_text(tick.et_c)}});
    }
  }

  SessionContext ctx_;
  std::string_view status_name_;
  std::string_view protocol_type_;
  TickBuilder ticks_;
  std::unique_ptr<Connector> connector_;
  std::chrono::nanoseconds read_interval_{};
  std::uint64_t backoff_cap_ms_ = 0;
  std::uint32_t attempt_limit_ = 0;
  std::uint32_t attempts_ = 0;
  bool first_connection_ = true;
  bool readings_since_connect_ = false;
  Clock::time_point session_start_{};
  Clock::time_point last_diagnostics_{};
};

}  // namespace

void hardware_driver_loop(SessionContext context) { SessionDriver(std::move(context)).run(); }

}  // namespace quillmor::hardware
