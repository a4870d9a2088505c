#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "hardware/connectors/base/line_buffer.hpp"
#include "hardware/parsers/line_parser.hpp"

namespace quillmor::hardware {

// How many bytes one read may drain beyond its first line: a device that streams faster than we
// can keep up with must not hold the session in one read for ever.
inline constexpr std::size_t kMaxDrainBytes = 16 * kMaxDeviceLine;

// Moves into `buffer`, without waiting, the bytes that the descriptor already holds (at most
// kMaxDrainBytes). The end of the stream and read errors are left for the next blocking read to
// meet and report.
void receive_waiting_bytes(int fd, LineBuffer& buffer);

// The line is valid UTF-8 and the parser reads at least one value from it.
bool line_is_reading(const LineParser& parser, const std::string& line);

// A line over kMaxDeviceLine without a line feed (a wrong baud rate, a noisy adapter) is one bad
// message, not a broken link: it is skipped with this warning, and the read goes on with what
// follows it.
void warn_overlong_line(std::string_view connector);

// Before a poll, every complete line already waiting answered an earlier poll (or none). They are
// taken, and the newest reading among them is answered: what the read falls back on when its own
// poll goes unanswered, so that a board slower than the read time-out is reported a poll late
// rather than never. A line already begun stays, to be completed by the bytes that follow.
std::optional<std::string> take_earlier_answers(const LineParser& parser, LineBuffer& buffer);

// A streaming device sends lines faster than the session reads them, so that one line per read
// would fall further and further behind. Given the line a read just took, this consumes every
// further complete line in `buffer` and answers the newest one the parser reads (a status or
// comment line does not hide the reading before it); when none reads, the newest line. An
// overlong line stops the draining and is left for the next read to report.
std::string newest_complete_line(const LineParser& parser, std::string first, LineBuffer& buffer);

}  // namespace quillmor::hardware
