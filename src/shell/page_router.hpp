#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "context/permissions.hpp"
#include "lib/call.hpp"
#include "shell/page_message.hpp"

namespace quillmor::shell {

class HostWindow;

enum class CommandPlace { in_place, command_lane };

// Where a page message came from, as its host knows it.
struct PageOrigin {
  context::Caller caller;
  std::shared_ptr<HostWindow> window;  // null when the host has no real window
  // Where the calls run. In place: on the host's thread (the window's main loop). On the command
  // lane: one at a time, in the order they were handed on, on a thread of their own, for a host
  // whose thread must go on with the other pages' sockets while a command works or waits.
  CommandPlace place = CommandPlace::in_place;
};

// Carries one message text back to the page that sent the call. Called once per answer, from any
// thread: the host moves the text to its own thread.
using PageSend = std::function<void(std::string message_json)>;

// Both hosts hand every page message here. It is read (refused when nested too deeply), checked
// against the caller, and handed to its command through the dispatcher. Every message whose id can
// be read is answered exactly once, errors included.
void route_page_message(const std::shared_ptr<App>& app, std::string_view text, const PageOrigin& origin,
                        const PageSend& send);

// The same for a message already read (a host may read a large one on another thread).
void route_read_message(const std::shared_ptr<App>& app, ReadMessage read, const PageOrigin& origin,
                        const PageSend& send);

// Whether the message calls a command whose answer is built away from the host's thread (a long
// listing): its answer may be larger than what the host otherwise lets wait for a page.
bool calls_for_long_answer(const App& app, const ReadMessage& read);

// The same for a call already read: the caller check, the shell grant of the shell's own commands,
// the dispatcher, and the shell's answer for a name that no command has. A refused call and an
// unknown name are answered at once, wherever the call would have run.
void route_call(Call call, const context::Caller& caller, CommandPlace place = CommandPlace::in_place);

}  // namespace quillmor::shell
