/*
 * Listens on a UDP port and turns the newest usable datagram into a sample batch. Connect binds
 * the socket and sets its receive time-out; read then waits for one datagram, drains those already
 * queued behind it, and hands the chosen text to the line parser. A quiet port is not an error but
 * an empty batch.
 */
#include "hardware/connectors/net/udp.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "hardware/connectors/base/line_batch.hpp"
#include "hardware/parsers/select_line_parser.hpp"
#include "lib/text.hpp"
#include "lib/utf8.hpp"

namespace quillmor::hardware::connectors {

UdpConnector::UdpConnector(HardwareProfile profile)
    : profile_(std::move(profile)),
      parser_(select_line_parser(profile_.network.stream_dialect, profile_.serial.csv_delimiter)) {}

ConnectorInfo UdpConnector::describe() const {
  ConnectorInfo info;
  for (const auto& channel : profile_.channels) info.channels.push_back(channel.channel_id);
  info.transport = "udp";
  return info;
}

ConnectorResult<void> UdpConnector::connect() {
  const std::string where = "0.0.0.0:" + std::to_string(profile_.network.port);
  Socket socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket.is_open()) return connector_error_from_io(where, errno);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  any.sin_port = htons(profile_.network.port);
  if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
    return connector_error_from_io(where, errno);
  }
  // The floor of 200 ms also covers a profile time-out of 0, which the socket option would take as
  // no limit, leaving read blocked until a datagram came.
  set_receive_timeout(socket.fd(), std::chrono::milliseconds(std::max<std::uint64_t>(profile_.timeout_ms, 200)));
  // Every sender counts: the device is known by the port it sends to, not by its address.
  socket_ = std::move(socket);
  return {};
}

void UdpConnector::disconnect() { socket_.reset(); }

ConnectorResult<SampleBatch> UdpConnector::read(SteadyInstant) {
  if (!socket_) return ConnectorError{ConnectorErrorKind::disconnected, "udp socket gone"};

  std::vector<char> buffer(kDatagramBuffer, 0);
  ssize_t n = 0;
  while (true) {
    n = ::recv(socket_->fd(), buffer.data(), buffer.size(), 0);
    if (n >= 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ETIMEDOUT) return SampleBatch{};
    return connector_error_from_io("udp recv", errno);
  }
  if (n == 0) return SampleBatch{};

  // Bytes that are not valid UTF-8 do not fail the read; the text is converted with losses
  // instead.
  std::string text = lossy_utf8(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  text = newest_waiting_datagram(std::move(text), buffer);
  const LineSource source{"udp:" + std::to_string(profile_.network.port), "udp", profile_.id};
  return line_to_sample_batch(*parser_, text, source, last_raw_, sequence_);
}

// Picks the newest datagram that parses to at least one value. With "A" (a reading), "B" (a
// reading) and a status text queued in that order, "B" is returned; if none parses, the last text
// received is. The buffer is the caller's and is overwritten, so `first` must be a copy of its
// content.
std::string UdpConnector::newest_waiting_datagram(std::string first, std::vector<char>& buffer) {
  auto readable = [this](const std::string& text) {
    auto values = parser_->parse_line(text);
    return values && !values->empty();
  };
  std::string newest = std::move(first);
  bool have_best = readable(newest);
  std::string best = have_best ? newest : std::string();
  // The cap lets read return even when datagrams arrive as fast as they are taken; an interrupted
  // receive uses up a turn as well.
  for (std::size_t taken = 0; taken < kMaxWaitingDatagrams; ++taken) {
    // MSG_DONTWAIT overrides the socket's time-out, so an empty queue ends the drain at once.
    const ssize_t n = ::recv(socket_->fd(), buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    newest = lossy_utf8(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    if (readable(newest)) {
      best = newest;
      have_best = true;
    }
  }
  return have_best ? best : newest;
}

std::optional<std::string> UdpConnector::last_raw() const {
  if (last_raw_.empty()) return std::nullopt;
  return last_raw_;
}

}  // namespace quillmor::hardware::connectors
