#include "lib/event_bus.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quillmor {
namespace {

using Seen = std::vector<std::pair<std::string, std::string>>;

// A group listener hears each emission as one (a lone event as a group of one); a plain listener
// hears every event of a group on its own; both in the order the events were emitted.
TEST(EventBus, GroupsReachGroupListenersTogetherAndPlainListenersOneByOne) {
  EventBus bus;
  std::vector<Seen> groups;
  Seen plain;
  const int grouped = bus.subscribe_groups([&](std::span<const EventBus::Emitted> events) {
    Seen group;
    for (const auto& event : events) group.emplace_back(event.name, event.payload_json);
    groups.push_back(std::move(group));
  });
  bus.subscribe([&](const std::string& name, const std::string& payload) { plain.emplace_back(name, payload); });

  bus.emit_text("a", "1");
  bus.emit_group({{"hardware:samples", "[]"}, {"roast:tick", "{\"btC\":180}"}});
  bus.emit_group({});
  bus.emit("b", Json(2));

  EXPECT_EQ(groups, (std::vector<Seen>{{{"a", "1"}},
                                       {{"hardware:samples", "[]"}, {"roast:tick", "{\"btC\":180}"}},
                                       {{"b", "2"}}}));
  EXPECT_EQ(plain, (Seen{{"a", "1"}, {"hardware:samples", "[]"}, {"roast:tick", "{\"btC\":180}"}, {"b", "2"}}));

  bus.unsubscribe(grouped);
  bus.emit_group({{"c", "3"}, {"d", "4"}});
  EXPECT_EQ(groups.size(), 3u);
  EXPECT_EQ(plain.back(), (std::pair<std::string, std::string>{"d", "4"}));
}

}  // namespace
}  // namespace quillmor
