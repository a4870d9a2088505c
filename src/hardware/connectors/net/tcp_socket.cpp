#include "hardware/connectors/net/tcp_socket.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "hardware/connectors/base/line_batch.hpp"
#include "hardware/connectors/base/line_drain.hpp"
#include "hardware/parsers/select_line_parser.hpp"
#include "lib/error.hpp"
#include "lib/text.hpp"
#include "lib/utf8.hpp"

namespace quillmor::hardware::connectors {

TcpSocketConnector::TcpSocketConnector(HardwareProfile profile)
    : profile_(std::move(profile)),
      parser_(select_line_parser(profile_.network.stream_dialect, profile_.serial.csv_delimiter)) {}

ConnectorInfo TcpSocketConnector::describe() const {
  ConnectorInfo info;
  for (const auto& channel : profile_.channels) info.channels.push_back(channel.channel_id);
  info.transport = "tcp_socket";
  return info;
}

ConnectorResult<void> TcpSocketConnector::connect() {
  const std::string where = profile_.network.host + ":" + std::to_string(profile_.network.port);
  auto address = parse_socket_address(where);
  if (!address) return ConnectorError{ConnectorErrorKind::config, "bad host " + where};
  const auto timeout = std::chrono::milliseconds(std::max<std::uint64_t>(profile_.timeout_ms, 200));

  Socket stream;
  if (int err = connect_with_timeout(*address, timeout, stream); err != 0) {
    if (err == ETIMEDOUT) return connector_error_from_io(where, IoCategory::timed_out, "connection timed out");
    return connector_error_from_io(where, err);
  }
  set_receive_timeout(stream.fd(), timeout);
  // A device that stops reading must not hold the session in a blocked poll write for ever.
  set_send_timeout(stream.fd(), timeout);
  int err = 0;
  auto writer = stream.duplicate(err);
  if (!writer) return ConnectorError{ConnectorErrorKind::io, os_error(err).display()};

  reader_ = std::move(stream);
  writer_ = std::move(*writer);
  received_.clear();
  return {};
}

void TcpSocketConnector::disconnect() {
  reader_.reset();
  writer_.reset();
  received_.clear();
}

ConnectorResult<SampleBatch> TcpSocketConnector::read(SteadyInstant) {
  const bool polled = parser_->poll_command().has_value();
  // The answers to earlier polls that came after their reads gave up: the newest reading among
  // them stands in when this poll goes unanswered too.
  std::optional<std::string> earlier_answer;
  if (auto poll = parser_->poll_command(); poll && writer_) {
    if (reader_) {
      receive_waiting_bytes(reader_->fd(), received_);
      earlier_answer = take_earlier_answers(*parser_, received_);
    }
    auto bytes = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(poll->data()), poll->size());
    if (int err = send_all(writer_->fd(), bytes); err != 0) return connector_error_from_io("tcp write", err);
  }
  if (!reader_) return ConnectorError{ConnectorErrorKind::disconnected, "tcp reader gone"};

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<std::uint64_t>(profile_.timeout_ms, 200));
  bool at_end = false;
  // A polled device may answer with comments or an echo of the poll before its reading: the read
  // waits on for the reading and falls back on the newest of those lines.
  std::optional<std::string> without_reading;
  std::string line;
  char chunk[LineBuffer::kChunk];
  // Nothing answered this poll in time: an earlier poll's late reading is still the newest there
  // is; else the newest line that was no reading.
  auto give_up = [&]() -> bool {
    if (earlier_answer) {
      line = std::move(*earlier_answer);
      return true;
    }
    if (!without_reading) return false;
    line = std::move(*without_reading);
    return true;
  };
  bool overlong_reported = false;
  while (true) {
    auto take = received_.take_line(line);
    if (take == LineBuffer::Take::line) {
      if (!polled || line_is_reading(*parser_, line)) break;
      without_reading = std::move(line);
      continue;
    }
    if (take == LineBuffer::Take::too_long) {
      // Skipped, and the read goes on with what follows it within its time-out.
      if (!overlong_reported) warn_overlong_line("tcp_socket");
      overlong_reported = true;
      continue;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      if (give_up()) break;
      return SampleBatch{};
    }
    ssize_t n = ::recv(reader_->fd(), chunk, sizeof chunk, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Nothing more within the time-out: an empty batch; a line already begun stays buffered.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ETIMEDOUT) {
        if (give_up()) break;
        return SampleBatch{};
      }
      return connector_error_from_io("tcp read", errno);
    }
    if (n == 0) {
      // The peer closed: a last unfinished line still counts, then the end is reported.
      if (received_.take_rest(line) || give_up()) {
        at_end = true;
        break;
      }
      return ConnectorError{ConnectorErrorKind::disconnected, "tcp EOF"};
    }
    received_.append(std::string_view(chunk, static_cast<std::size_t>(n)));
  }
  // Every complete line already received is taken: the newest reading is reported.
  if (!at_end) {
    receive_waiting_bytes(reader_->fd(), received_);
    line = newest_complete_line(*parser_, std::move(line), received_);
  }
  if (!is_valid_utf8(line)) {
    return connector_error_from_io("tcp read", IoCategory::invalid_data, "stream did not contain valid UTF-8");
  }

  const LineSource source{profile_.network.host + ":" + std::to_string(profile_.network.port), "tcp_socket",
                          profile_.id};
  return line_to_sample_batch(*parser_, line, source, last_raw_, sequence_);
}

std::optional<std::string> TcpSocketConnector::last_raw() const {
  if (last_raw_.empty()) return std::nullopt;
  return last_raw_;
}

}  // namespace quillmor::hardware::connectors
