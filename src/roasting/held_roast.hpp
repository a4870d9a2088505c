#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.hpp"

namespace quillmor::roasting {

// One entry of the live feed as the page's live buffer takes it: a sample (the JSON text of an
// array of its figures, in the order of kSampleFields) or the start of a feed, which counts its
// elapsed time from 0 again (the text "\"feed\"").
struct FeedEntry {
  double elapsed = 0;
  bool feed_start = false;
  std::string json;
};

// The figures of a sample entry, in their order in the array.
inline constexpr std::string_view kSampleFields[] = {"timestampMs", "elapsedSeconds", "btC",    "etC",
                                                     "rorCPerMin",  "gasPct",         "fanPct", "drumRpm",
                                                     "inletC",      "stackC",         "damperPct", "state"};

// The roast in progress as the core holds it: the state the page last handed over and every entry
// of the feed from the charge's pre-roll on. Before a charge only the last couple of minutes of
// the feed are kept, for the pre-roll. Not thread-safe: its keeper locks around it.
class HeldRoast {
 public:
  // Whether an event's payload is a sample or the start of a feed for the live buffer.
  static bool wanted(std::string_view event);
  // Takes one live event. An event it cannot read is skipped.
  void take(std::string_view event, std::string_view payload_json);
  // The page's state of the roast (its "uuid" names the roast). A roast not held before begins
  // with the pre-roll before its charge ("chargeDriverElapsed"). Returns whether it began one.
  bool hold(const Json& state);
  // Lets the roast go when it is the one held; returns whether it was.
  bool release(std::string_view uuid);
  // The roast as it was kept on disk.
  void restore(std::string uuid, Json state, std::vector<FeedEntry> entries, std::size_t charge_index);

  bool held() const { return state_.has_value(); }
  const std::string& uuid() const { return uuid_; }
  const Json& state() const { return *state_; }
  const std::vector<FeedEntry>& entries() const { return entries_; }
  // How many of the entries came before (or at) the charge.
  std::size_t charge_index() const { return charge_index_; }

 private:
  void append(FeedEntry entry);

  std::deque<FeedEntry> window_;
  std::optional<Json> state_;
  std::string uuid_;
  std::vector<FeedEntry> entries_;
  std::size_t charge_index_ = 0;
};

// An entry read back from its JSON text; none for text that is not one.
std::optional<FeedEntry> feed_entry_from_json(const Json& entry);

}  // namespace quillmor::roasting
