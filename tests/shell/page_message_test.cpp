/*
 * Exercises both directions of the page's message format: read_page_message turns JSON text into
 * either a PageMessage or an UnreadableMessage, and answer_text wraps a command's value in an
 * envelope carrying the call's id. Ids travel as raw JSON text, so a number stays 7 and a text
 * keeps its quotes, and can be put into the answer unchanged.
 */
#include "shell/page_message.hpp"

#include <gtest/gtest.h>

#include <string>

#include "lib/call.hpp"

namespace quillmor::shell {
namespace {

// Arrays inside one another, depth levels deep: nested(2) is "[[]]".
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(PageMessage, ReadsACall) {
  auto read = read_page_message(R"({"id":7,"cmd":"settings_set","args":{"key":"a","value":"1"}})");
  auto* message = std::get_if<PageMessage>(&read);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->id, "7");
  EXPECT_EQ(message->cmd, "settings_set");
  EXPECT_EQ(message->args, Json({{"key", "a"}, {"value", "1"}}));
  EXPECT_EQ(answer_text(message->id, true, "null"), R"({"id":7,"ok":null})");
}

// A long answer written after headroom gets the envelope in place: the same message once read,
// in the very buffer the command wrote. Without room enough it is copied behind the envelope.
TEST(PageMessage, AnswerTakesItsEnvelopeInTheValuesHeadroom) {
  struct Case {
    std::string id;
    bool ok;
    std::size_t spaces;
    bool in_place;
  };
  // The envelope's opening must fit into the leading spaces. With id 7 it takes 13 characters: 6
  // for {"id":, 1 for the id and 6 for ,"ok":. The last case has an 82-character id, so it needs
  // 94, more than the headroom offers.
  const Case cases[] = {
      {"7", true, kAnswerHeadroom, true},
      {"123456789", false, kAnswerHeadroom, true},
      {R"("a-text-id")", true, kAnswerHeadroom, true},
      {"7", true, 13, true},   // exactly {"id":7,"ok":
      {"7", true, 12, false},  // one short
      {"7", true, 0, false},
      {'"' + std::string(80, 'x') + '"', true, kAnswerHeadroom, false},
  };
  const std::string value = R"([{"name":"a long listing"},{"name":")" + std::string(100, 'b') + R"("}])";
  for (const auto& c : cases) {
    std::string written;
    // Without this reserve, appending the value or the brace could reallocate, and the buffer
    // comparison below would fail for a reason unrelated to the envelope.
    written.reserve(c.spaces + value.size() + 1);  // as a listing keeps room for the closing brace
    written.assign(c.spaces, ' ');
    written += value;
    // Taken before the move. The value is over 100 characters long, too long for a string's
    // internal storage, so moving hands over this same heap buffer.
    const char* buffer = written.data();
    const std::string answer = answer_text(c.id, c.ok, std::move(written));
    // Both sides are parsed because spare headroom may remain as whitespace, which JSON ignores.
    EXPECT_EQ(Json::parse(answer), Json::parse("{\"id\":" + c.id + (c.ok ? ",\"ok\":" : ",\"err\":") + value + "}"))
        << c.id << " " << c.spaces;
    EXPECT_EQ(answer.data() == buffer, c.in_place) << c.id << " " << c.spaces;
  }
}

// Messages that are not calls: answered when their id can still be read, whatever spoils the rest.
TEST(PageMessage, UnreadableMessagesKeepTheirIdWhenItCanBeRead) {
  // Far past the limit, so the id must be found without recursing once per level, even when it
  // comes after the nesting.
  const std::string deep = nested(100000);
  struct Case {
    std::string text;
    std::optional<std::string> id;
    std::string problem_part;
  };
  const Case cases[] = {
      {R"({"id":1,"cmd":"settings_all","args":{"x":)" + deep + "}}", "1", "nested deeper than 512 levels"},
      {R"({"cmd":"settings_all","args":{"x":)" + deep + R"(},"id":"late"})", "\"late\"", "nested deeper"},
      {R"({"id":2,"cmd":"settings_set","args":{"key":"\ud800","value":"x"}})", "2", "surrogate"},
      {R"({"cmd":"settings_set","args":{"key":"a","value":1e309},"id":3})", "3", "invalid message"},
      {R"({"id":4,"args":{}})", "4", "cmd must be a text"},
      {R"({"id":5,"cmd":7})", "5", "cmd must be a text"},
      {R"({"a":{"id":9},"cmd":"x","args":[1e309],"id":6})", "6", "invalid message"},  // only the top-level id
      {R"({"cmd":"settings_all","args":{"id":8,"v":1e309}})", std::nullopt, "invalid message"},
      {R"({"id":1e309,"cmd":"settings_all"})", std::nullopt, "invalid message"},
      {R"({"cmd":"settings_all"})", std::nullopt, "no id"},
      {"[1,2]", std::nullopt, "not an object"},
      {"not json", std::nullopt, "invalid message"},
      {R"({"id":10,"cmd":"x","args":{"s":"un)", "10", "invalid message"},  // the text never ends
  };
  for (const auto& c : cases) {
    auto read = read_page_message(c.text);
    auto* unreadable = std::get_if<UnreadableMessage>(&read);
    ASSERT_NE(unreadable, nullptr) << c.text.substr(0, 80);
    // A text id is expected with its quotes, as in "\"late\"", and nullopt stands for a message
    // that cannot be answered.
    EXPECT_EQ(unreadable->id, c.id) << c.text.substr(0, 80);
    EXPECT_NE(unreadable->problem.find(c.problem_part), std::string::npos) << unreadable->problem;
  }
}

TEST(PageMessage, NestingUpToTheLimitIsRead) {
  // The message object and the args object are two levels themselves, so with a limit of 512 this
  // adds 510 arrays to land exactly on it; one array more must be refused.
  const std::string args = R"({"x":)" + nested(kMaxMessageDepth - 2) + "}";
  auto within = read_page_message(R"({"id":1,"cmd":"c","args":)" + args + "}");
  EXPECT_TRUE(std::holds_alternative<PageMessage>(within));
  const std::string deeper = R"({"x":)" + nested(kMaxMessageDepth - 1) + "}";
  auto beyond = read_page_message(R"({"id":1,"cmd":"c","args":)" + deeper + "}");
  EXPECT_TRUE(std::holds_alternative<UnreadableMessage>(beyond));
}

}  // namespace
}  // namespace quillmor::shell
