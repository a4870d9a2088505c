#include "roasting/held_roast.hpp"

#include <cmath>

namespace quillmor::roasting {
namespace {

constexpr std::string_view kFeedStart = "\"feed\"";
// The page keeps a minute before the charge; the core keeps more, since the page's newest sample
// at the charge may be a little behind the core's.
constexpr double kPreRollSeconds = 60;
constexpr double kWindowSeconds = 150;

FeedEntry feed_start() { return FeedEntry{0, true, std::string(kFeedStart)}; }

// The sample of a tick or of a USB-serial reading as the page's buffer holds it (a tick is state 3
// and has no damper).
std::optional<FeedEntry> sample_entry(std::string_view event, const Json& payload) {
  const auto elapsed = payload.find("elapsedSeconds");
  if (elapsed == payload.end() || !elapsed->is_number()) return std::nullopt;
  const bool tick = event == "roast:tick";
  Json figures = Json::array();
  for (std::string_view field : kSampleFields) {
    if (tick && field == "damperPct") {
      figures.push_back(nullptr);
    } else if (tick && field == "state") {
      figures.push_back(3);
    } else {
      const auto value = payload.find(std::string(field));
      figures.push_back(value == payload.end() || !value->is_number() ? Json(nullptr) : *value);
    }
  }
  return FeedEntry{elapsed->get<double>(), false, figures.dump()};
}

}  // namespace

bool HeldRoast::wanted(std::string_view event) {
  return event == "roast:tick" || event == "roast:sample" || event == "hardware:status" || event == "roast:connection";
}

void HeldRoast::take(std::string_view event, std::string_view payload_json) {
  const Json payload = Json::parse(payload_json, nullptr, false);
  if (!payload.is_object()) return;
  // A session's first state and a connection of the USB-serial driver start a feed from 0.
  const bool starts_feed = (event == "hardware:status" && payload.value("state", "") == "connecting") ||
                           (event == "roast:connection" && payload.value("kind", "") == "connected");
  if (starts_feed) {
    if (held()) append(feed_start());
    else window_.clear();
    return;
  }
  if (event != "roast:tick" && event != "roast:sample") return;
  auto entry = sample_entry(event, payload);
  if (!entry) return;
  if (held()) {
    append(std::move(*entry));
    return;
  }
  // Before a charge a feed whose time goes back started again: the page begins a clean buffer.
  if (!window_.empty() && entry->elapsed < window_.back().elapsed) window_.clear();
  window_.push_back(std::move(*entry));
  while (window_.front().elapsed < window_.back().elapsed - kWindowSeconds) window_.pop_front();
}

void HeldRoast::append(FeedEntry entry) { entries_.push_back(std::move(entry)); }

bool HeldRoast::hold(const Json& state) {
  const std::string uuid = state.value("uuid", "");
  const bool begins = !held() || uuid != uuid_;
  if (begins) {
    entries_.clear();
    charge_index_ = 0;
    const auto charge = state.find("chargeDriverElapsed");
    if (charge != state.end() && charge->is_number()) {
      const double at = charge->get<double>();
      for (auto& entry : window_) {
        if (entry.elapsed < at - kPreRollSeconds) continue;
        if (entry.elapsed <= at) ++charge_index_;
        entries_.push_back(std::move(entry));
      }
    } else {
      // Charged before any sample reached the page: whatever came since belongs to the roast.
      for (auto& entry : window_) entries_.push_back(std::move(entry));
    }
    window_.clear();
    uuid_ = uuid;
  }
  state_ = state;
  return begins;
}

bool HeldRoast::release(std::string_view uuid) {
  if (!held() || uuid != uuid_) return false;
  state_.reset();
  uuid_.clear();
  entries_.clear();
  charge_index_ = 0;
  window_.clear();
  return true;
}

void HeldRoast::restore(std::string uuid, Json state, std::vector<FeedEntry> entries, std::size_t charge_index) {
  uuid_ = std::move(uuid);
  state_ = std::move(state);
  entries_ = std::move(entries);
  charge_index_ = std::min(charge_index, entries_.size());
  window_.clear();
}

std::optional<FeedEntry> feed_entry_from_json(const Json& entry) {
  if (entry.is_string() && entry.get<std::string>() == "feed") return feed_start();
  if (!entry.is_array() || entry.size() != std::size(kSampleFields) || !entry[1].is_number()) return std::nullopt;
  return FeedEntry{entry[1].get<double>(), false, entry.dump()};
}

}  // namespace quillmor::roasting
