/*
 * Keeps the roast in progress in memory and copies it to the database in steps, so that a
 * restarted program can take it up again. Live events are only queued as they arrive; the writer
 * thread, a new state from the page or a read of the roast drains the queue into the held roast.
 * `mutex_` guards the queue and the roast, while `write_mutex_` keeps saves, new states and
 * releases from overlapping. Where both are needed, `write_mutex_` is taken first or the two are
 * locked together.
 */
#include "roasting/roast_keeper.hpp"

#include "lib/event_bus.hpp"
#include "lib/logging.hpp"
#include "records/live_roast.hpp"

namespace quillmor::roasting {
namespace {

constexpr auto kWriteEvery = std::chrono::seconds(2);

// Entries are already JSON text and are joined without parsing. Of three entries, `from` 1 gives
// the last two in an array; `from` 3 gives "[]".
std::string joined(const std::vector<FeedEntry>& entries, std::size_t from) {
  std::string text = "[";
  for (std::size_t i = from; i < entries.size(); ++i) {
    if (i > from) text += ',';
    text += entries[i].json;
  }
  text += ']';
  return text;
}

// What is kept on disk beside the page's state: where the charge falls among the entries.
std::string stored_state(const HeldRoast& roast) {
  // restore_from_disk reads these two keys back, so a change here must be matched there.
  Json kept = Json::object();
  kept["chargeIndex"] = roast.charge_index();
  kept["state"] = roast.state();
  return kept.dump();
}

}  // namespace

RoastKeeper::RoastKeeper(std::shared_ptr<db::Database> database, std::chrono::milliseconds write_every)
    : database_(std::move(database)), write_every_(write_every) {}

RoastKeeper::~RoastKeeper() {
  // The writer may never have been started. Once it has ended, a last pass saves what came in
  // since its previous one.
  if (writer_.joinable()) {
    writer_.request_stop();
    wake_.notify_all();
    writer_.join();
  }
  (void)write_pending();
}

Status RoastKeeper::restore_from_disk() {
  std::scoped_lock lock(write_mutex_, mutex_);
  auto guard = database_->lock();
  if (!guard) return guard.error();
  auto kept = records::load_live_roast(guard->conn());
  if (!kept) return kept.error();
  if (!*kept) return {};
  // Killed after the finished roast was stored but before it was let go: it is already safe.
  auto stored = records::roast_stored(guard->conn(), (*kept)->roast_uuid);
  if (!stored) return stored.error();
  if (*stored) return records::clear_live_roast(guard->conn());

  const Json wrapper = Json::parse((*kept)->state_json, nullptr, false);
  if (!wrapper.is_object() || !wrapper.contains("state") || !wrapper["state"].is_object()) {
    log::warn(log::kLib, "the roast in progress kept on disk cannot be read; it is left there",
              {{"roast", (*kept)->roast_uuid}});
    return {};
  }
  std::vector<FeedEntry> entries;
  for (const auto& batch_text : (*kept)->entry_batches) {
    const Json batch = Json::parse(batch_text, nullptr, false);
    if (!batch.is_array()) continue;
    for (const auto& item : batch) {
      if (auto entry = feed_entry_from_json(item)) entries.push_back(std::move(*entry));
    }
  }
  // Counted before the entries are moved away. What is appended after this counts as unwritten.
  written_entries_ = entries.size();
  roast_.restore((*kept)->roast_uuid, wrapper["state"], std::move(entries), wrapper.value("chargeIndex", 0u));
  state_written_ = true;
  // Reported to the page by held_json until a caller takes the notice or the roast is released.
  interrupted_ = true;
  // The program starts its feeds anew: what they send goes on after what was kept.
  roast_.take("roast:connection", R"({"kind":"connected"})");
  log::info(log::kLib, "a roast in progress was kept when the program last stopped; it is taken up",
            {{"roast", (*kept)->roast_uuid}, {"samples", std::to_string(written_entries_)}});
  return {};
}

void RoastKeeper::start_writing() {
  writer_ = std::jthread([this](std::stop_token stop) { run_writer(stop); });
}

void RoastKeeper::run_writer(std::stop_token stop) {
  while (!stop.stop_requested()) {
    {
      std::unique_lock lock(wake_mutex_);
      // The predicate is always false, so the wait ends only on the timeout or a stop request, not
      // on a spurious wake.
      wake_.wait_for(lock, stop, write_every_, [] { return false; });
    }
    if (stop.stop_requested()) break;
    if (auto s = write_pending(); !s) {
      log::warn(log::kLib, "keeping the roast in progress failed", {{"error", s.error().display()}});
    }
  }
}

void RoastKeeper::take(std::string_view name, std::string_view payload_json) {
  // Runs on the event's path, so it only filters and copies; parsing waits until the queue is
  // drained.
  if (!HeldRoast::wanted(name)) return;
  std::lock_guard lock(mutex_);
  inbox_.push_back(Queued{std::string(name), std::string(payload_json)});
}

// The caller must hold `mutex_`. Arrival order is kept, as a feed start changes how the samples
// after it are counted.
void RoastKeeper::drain_inbox() {
  for (const auto& queued : inbox_) roast_.take(queued.name, queued.payload);
  inbox_.clear();
}

Status RoastKeeper::write_pending() {
  std::lock_guard write_lock(write_mutex_);
  std::string uuid;
  std::optional<std::string> state;
  std::string entries;
  std::size_t entry_count = 0;
  {
    std::lock_guard lock(mutex_);
    drain_inbox();
    if (!roast_.held()) return {};
    uuid = roast_.uuid();
    if (!state_written_) state = stored_state(roast_);
    // With 120 entries of which 100 are written, only the last 20 are joined. The texts are copied
    // out so that `mutex_` is free during the database write and events can still be queued.
    entry_count = roast_.entries().size();
    if (entry_count > written_entries_) entries = joined(roast_.entries(), written_entries_);
  }
  if (!state && entries.empty()) return {};
  auto guard = database_->lock();
  if (!guard) return guard.error();
  // On failure the marks below stay as they were, so the next pass tries the same state and
  // entries again.
  if (auto s = records::save_live_roast(guard->conn(), uuid, state, entries); !s) return s;
  // Nothing else changes the roast's uuid or its written entries while the write lock is held.
  std::lock_guard lock(mutex_);
  state_written_ = true;
  // The count taken before the write, not the present size: entries added meanwhile are still to
  // be written.
  written_entries_ = entry_count;
  return {};
}

Status RoastKeeper::hold(const Json& state) {
  {
    std::scoped_lock lock(write_mutex_, mutex_);
    // Samples queued before this state must be in the window first, or a roast that begins now
    // would miss part of its pre-roll.
    drain_inbox();
    // A roast that begins has none of its entries on disk; a new state of the same roast keeps the
    // count.
    if (roast_.hold(state)) written_entries_ = 0;
    state_written_ = false;
  }
  // Called after both locks are let go, because it takes them itself.
  return write_pending();
}

// A page that stored the finished roast and went before it could say so leaves the roast here:
// it is safe in the roast archive, and no page is offered it again.
void RoastKeeper::forget_if_stored() {
  std::string uuid;
  {
    std::lock_guard lock(mutex_);
    if (!roast_.held()) return;
    uuid = roast_.uuid();
  }
  Result<bool> stored = false;
  {
    auto guard = database_->read_lock();
    if (!guard) return;
    stored = records::roast_stored(guard->conn(), uuid);
  }
  // The read lock is gone by now, as release takes the database lock. It also compares the uuid
  // again, so a roast begun in between is left alone.
  if (stored && *stored) (void)release(uuid);
}

Status RoastKeeper::release(const std::string& uuid) {
  std::scoped_lock lock(write_mutex_, mutex_);
  // Queued samples go in first and are dropped with the roast instead of leaking into the next
  // one's window.
  drain_inbox();
  if (!roast_.release(uuid)) return {};
  written_entries_ = 0;
  state_written_ = false;
  interrupted_ = false;
  auto guard = database_->lock();
  if (!guard) return guard.error();
  return records::clear_live_roast(guard->conn());
}

std::string RoastKeeper::held_json(bool take_notice) {
  // Must come before the lock below, since it takes `mutex_` itself.
  forget_if_stored();
  std::lock_guard lock(mutex_);
  drain_inbox();
  if (!roast_.held()) return "null";
  std::string text = R"({"state":)" + roast_.state().dump();
  text += R"(,"chargeIndex":)" + std::to_string(roast_.charge_index());
  text += R"(,"interrupted":)" + std::string(interrupted_ ? "true" : "false");
  text += R"(,"storedEntries":)" + std::to_string(written_entries_);
  text += R"(,"entries":)" + joined(roast_.entries(), 0) + "}";
  // Cleared after the text is built: this answer still says true, later ones false.
  if (take_notice) interrupted_ = false;
  return text;
}

bool RoastKeeper::holds_roast() {
  // No drain is needed, since queued events cannot begin or end a held roast.
  std::lock_guard lock(mutex_);
  return roast_.held();
}

std::shared_ptr<RoastKeeper> start_roast_keeper(std::shared_ptr<db::Database> database, EventBus& bus) {
  auto keeper = std::make_shared<RoastKeeper>(std::move(database), kWriteEvery);
  // Restoring comes before subscribing, so the feed start it appends precedes every live event. A
  // failure is only logged and the keeper still runs.
  if (auto s = keeper->restore_from_disk(); !s) {
    log::warn(log::kLib, "reading the roast in progress failed", {{"error", s.error().display()}});
  }
  // The weak pointer keeps the bus from holding the keeper alive; events after its end are
  // ignored.
  bus.subscribe([weak = std::weak_ptr<RoastKeeper>(keeper)](const std::string& name, const std::string& payload) {
    if (auto held = weak.lock()) held->take(name, payload);
  });
  keeper->start_writing();
  return keeper;
}

}  // namespace quillmor::roasting
