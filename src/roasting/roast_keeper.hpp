#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "db/database.hpp"
#include "lib/error.hpp"
#include "lib/json.hpp"
#include "roasting/held_roast.hpp"

namespace quillmor {
class EventBus;
}

namespace quillmor::roasting {

// Keeps the roast in progress where neither a page that goes nor a killed program can take it:
// the live events are taken as they are emitted, the page hands over the roast's state at each
// change, and both are written to the database, the samples in batches every `write_every` and
// the state at once. A roast kept on disk at start is held again, as interrupted.
class RoastKeeper {
 public:
  RoastKeeper(std::shared_ptr<db::Database> database, std::chrono::milliseconds write_every);
  // Writes what is still pending, then stops the writer.
  ~RoastKeeper();
  RoastKeeper(const RoastKeeper&) = delete;
  RoastKeeper& operator=(const RoastKeeper&) = delete;

  // Reads the roast kept on disk, unless it was stored as finished meanwhile.
  Status restore_from_disk();
  // Starts the writer thread.
  void start_writing();

  // From the event bus: only queues the event (the bus's lock is held).
  void take(std::string_view name, std::string_view payload_json);
  // The page's state of the roast; written at once with the samples pending.
  Status hold(const Json& state);
  // The roast is stored as finished, or given up: nothing of it is kept any more.
  Status release(const std::string& uuid);
  // The roast held as JSON text: {"state", "chargeIndex", "interrupted", "storedEntries", "entries"},
  // or null. "interrupted" says the roast was found on disk at start; `take_notice` asks to be the
  // one who tells the user, so it reads true once.
  std::string held_json(bool take_notice);
  // Writes whatever is pending now.
  Status write_pending();
  // Whether a roast is held: charged, or dropped and not yet stored as finished.
  bool holds_roast();

 private:
  void drain_inbox();
  void forget_if_stored();
  void run_writer(std::stop_token stop);

  std::shared_ptr<db::Database> database_;
  std::chrono::milliseconds write_every_;

  // Taken by every write to the database, before `mutex_`: writes go in the order they were made.
  std::mutex write_mutex_;
  std::mutex mutex_;
  struct Queued {
    std::string name;
    std::string payload;
  };
  std::vector<Queued> inbox_;
  HeldRoast roast_;
  std::size_t written_entries_ = 0;
  bool state_written_ = false;
  bool interrupted_ = false;

  std::mutex wake_mutex_;
  std::condition_variable_any wake_;
  std::jthread writer_;
};

// Creates the keeper, takes up the roast kept on disk, has it follow the live events of `bus` and
// starts writing. The bus holds the keeper weakly.
std::shared_ptr<RoastKeeper> start_roast_keeper(std::shared_ptr<db::Database> database, EventBus& bus);

}  // namespace quillmor::roasting
