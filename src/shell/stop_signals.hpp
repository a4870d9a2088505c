#pragma once

#include <csignal>
#include <string_view>

namespace quillmor::shell {

// The signals that ask the program to stop rather than end it: a logout or a service manager sends
// SIGTERM, a terminal SIGINT (Ctrl+C) or SIGHUP (closed). Each host ends its loop in order on them,
// so that what a roast in progress received is written before the program ends.
inline constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The signal's name as the log shows it.
constexpr std::string_view stop_signal_name(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "another signal";
  }
}

}  // namespace quillmor::shell
