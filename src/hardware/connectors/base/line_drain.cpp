/*
 * Moves the bytes a descriptor already holds into a LineBuffer and picks the newest usable line
 * out of such a backlog. Both pickers loop on next_line_ready, so an unfinished or over-long line
 * ends the loop and stays in the buffer for a later take_line.
 */
#include "hardware/connectors/base/line_drain.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "lib/logging.hpp"
#include "lib/utf8.hpp"

namespace quillmor::hardware {

void receive_waiting_bytes(int fd, LineBuffer& buffer) {
  char chunk[LineBuffer::kChunk];
  std::size_t drained = 0;
  while (drained < kMaxDrainBytes) {
    pollfd ready{fd, POLLIN, 0};
    // The time-out of 0 makes poll answer at once, and the read below runs only after POLLIN, so
    // an idle line ends the loop instead of blocking it.
    const int polled = ::poll(&ready, 1, 0);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0 || (ready.revents & POLLIN) == 0) return;
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    buffer.append(std::string_view(chunk, static_cast<std::size_t>(n)));
    drained += static_cast<std::size_t>(n);
  }
}

bool line_is_reading(const LineParser& parser, const std::string& line) {
  if (!is_valid_utf8(line)) return false;
  auto values = parser.parse_line(line);
  return values && !values->empty();
}

void warn_overlong_line(std::string_view connector) {
  log::warn(log::kHardware, "over-long line skipped",
            {{"connector", std::string(connector)}, {"limit", std::to_string(kMaxDeviceLine) + " bytes"}});
}

std::optional<std::string> take_earlier_answers(const LineParser& parser, LineBuffer& buffer) {
  std::optional<std::string> newest_reading;
  std::string line;
  while (buffer.next_line_ready()) {
    if (buffer.take_line(line) != LineBuffer::Take::line) break;
    if (line_is_reading(parser, line)) newest_reading = line;
  }
  return newest_reading;
}

std::string newest_complete_line(const LineParser& parser, std::string first, LineBuffer& buffer) {
  std::string newest = std::move(first);
  std::string best;
  // Two candidates are kept: `newest` follows each line taken, `best` only those that read. If the
  // first line reads and a comment line follows, `newest` is the comment but `best` is still the
  // first line, and that is returned.
  bool have_best = line_is_reading(parser, newest);
  if (have_best) best = newest;
  std::string line;
  while (buffer.next_line_ready()) {
    if (buffer.take_line(line) != LineBuffer::Take::line) break;
    newest = line;
    if (line_is_reading(parser, line)) {
      best = line;
      have_best = true;
    }
  }
  return have_best ? best : newest;
}

}  // namespace quillmor::hardware
