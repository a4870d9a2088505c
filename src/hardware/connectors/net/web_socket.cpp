#include "hardware/connectors/net/web_socket.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <variant>

#include "hardware/connectors/http/json_field_map.hpp"
#include "hardware/connectors/http/json_path.hpp"
#include "hardware/connectors/http/newest_json_message.hpp"
#include "hardware/connectors/net/network_urls.hpp"
#include "lib/utf8.hpp"

namespace quillmor::hardware::connectors {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// Sending our close frame is all a disconnect waits for, never the peer's answer.
constexpr std::chrono::milliseconds kCloseSendLimit{50};

// Without permessage-deflate: the connector never offers it, so a server never agrees to it, and a
// stream able to negotiate it compiled the compression code of every read and write for nothing
// (about a tenth of this file's compile time).
using PlainStream = websocket::stream<beast::tcp_stream, false>;
using SecureStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>, false>;

// The outcome of one asynchronous step, filled in by its completion handler.
struct StepResult {
  bool done = false;
  beast::error_code ec;
};

}  // namespace

// One open connection: its own event loop, run only while the owning thread waits on it.
struct WebSocketConnector::Link {
  struct PendingRead {
    bool done = false;
    beast::error_code ec;
    beast::flat_buffer buffer;
    bool binary = false;
  };

  net::io_context io;
  net::ssl::context tls{net::ssl::context::tls_client};
  std::variant<std::monostate, std::unique_ptr<PlainStream>, std::unique_ptr<SecureStream>> stream;
  std::shared_ptr<PendingRead> pending;
  bool control_frame_seen = false;
  bool closed = false;

  ~Link() {
    // Let aborted handlers finish before the stream they belong to goes away.
    std::visit(
        [](auto& s) {
          if constexpr (!std::is_same_v<std::decay_t<decltype(s)>, std::monostate>) {
            beast::error_code ignored;
            beast::get_lowest_layer(*s).socket().close(ignored);
          }
        },
        stream);
    io.restart();
    io.poll();
  }

  // Starts waiting for the next message; its outcome lands in `pending`.
  void start_read() {
    auto next = std::make_shared<PendingRead>();
    with_stream([&](auto& ws) {
      ws.async_read(next->buffer, [next, &ws](beast::error_code ec, std::size_t) {
        next->done = true;
        next->ec = ec;
        if (!ec) next->binary = ws.got_binary();
      });
    });
    pending = std::move(next);
  }

  // Runs, without waiting, whatever the bytes already received allow: the pending read completes
  // when a whole message is there.
  void run_ready() {
    io.restart();
    while (!pending->done && io.poll() > 0) {
    }
  }

  template <class F>
  void with_stream(F&& f) {
    if (auto* plain = std::get_if<std::unique_ptr<PlainStream>>(&stream)) f(**plain);
    if (auto* secure = std::get_if<std::unique_ptr<SecureStream>>(&stream)) f(**secure);
  }

  // Runs the loop until the step is done or the deadline passes; a step still running then is
  // cut off by closing the socket.
  bool run_until(const std::shared_ptr<StepResult>& step, Clock::time_point deadline) {
    io.restart();
    while (!step->done) {
      const auto now = Clock::now();
      if (now >= deadline) break;
      io.run_one_for(deadline - now);
    }
    if (step->done) return true;
    with_stream([](auto& s) {
      beast::error_code ignored;
      beast::get_lowest_layer(s).socket().close(ignored);
    });
    io.restart();
    io.run_for(std::chrono::milliseconds(20));
    return false;
  }
};

WebSocketConnector::WebSocketConnector(HardwareProfile profile) : profile_(std::move(profile)) {}

WebSocketConnector::~WebSocketConnector() = default;

std::chrono::milliseconds WebSocketConnector::wait_limit() const {
  return std::chrono::milliseconds(std::max<std::uint64_t>(profile_.timeout_ms, 200));
}

ConnectorInfo WebSocketConnector::describe() const {
  ConnectorInfo info;
  info.channels = json_map_channels(profile_);
  info.transport = "websocket";
  return info;
}

std::optional<std::string> WebSocketConnector::last_raw() const {
  if (last_raw_.empty()) return std::nullopt;
  return last_raw_;
}

ConnectorResult<void> WebSocketConnector::connect() {
  if (profile_.network.json_map.empty()) {
    return ConnectorError{ConnectorErrorKind::config, "WebSocket profile has no JSON field map"};
  }
  const std::string url = websocket_url(profile_);
  const std::string shown_url = url_without_credentials(url);
  auto failed = [&](const std::string& why) {
    return ConnectorError{ConnectorErrorKind::disconnected, "ws connect " + shown_url + ": " + why};
  };
  const auto parts = split_url(url);
  if (!parts || (parts->scheme != "ws" && parts->scheme != "wss")) return failed("not a ws:// or wss:// URL");
  const bool secure = parts->scheme == "wss";
  const auto deadline = Clock::now() + wait_limit();

  auto link = std::make_unique<Link>();
  // Completion handlers own what they write to: a step cut off by the deadline may still
  // complete later, while the link is torn down.
  auto resolved = std::make_shared<StepResult>();
  auto endpoints = std::make_shared<tcp::resolver::results_type>();
  tcp::resolver resolver(link->io);
  resolver.async_resolve(parts->host, parts->port,
                         [resolved, endpoints](beast::error_code ec, tcp::resolver::results_type results) {
                           *resolved = {true, ec};
                           *endpoints = std::move(results);
                         });
  if (!link->run_until(resolved, deadline)) {
    resolver.cancel();
    return failed("timed out resolving the host");
  }
  if (resolved->ec) return failed(resolved->ec.message());

  auto finish = [](const std::shared_ptr<StepResult>& step) {
    return [step](beast::error_code ec, auto&&...) { *step = {true, ec}; };
  };
  // One body for both stream kinds: TCP connect, TLS when asked for, then the upgrade.
  auto open = [&](auto& ws) -> std::optional<std::string> {
    auto& tcp_layer = beast::get_lowest_layer(ws);
    auto step = std::make_shared<StepResult>();
    tcp_layer.expires_at(deadline);
    tcp_layer.async_connect(*endpoints, finish(step));
    if (!link->run_until(step, deadline)) return std::string("timed out connecting");
    if (step->ec) return step->ec.message();
    beast::error_code ignored;
    tcp_layer.socket().set_option(tcp::no_delay(true), ignored);

    if constexpr (std::is_same_v<std::decay_t<decltype(ws)>, SecureStream>) {
      auto& tls_stream = ws.next_layer();
      if (!SSL_set_tlsext_host_name(tls_stream.native_handle(), parts->host.c_str())) {
        return std::string("cannot set the TLS server name");
      }
      tls_stream.set_verify_mode(net::ssl::verify_peer);
      tls_stream.set_verify_callback(net::ssl::host_name_verification(parts->host));
      step = std::make_shared<StepResult>();
      tls_stream.async_handshake(net::ssl::stream_base::client, finish(step));
      if (!link->run_until(step, deadline)) return std::string("timed out in the TLS handshake");
      if (step->ec) return step->ec.message();
    }

    const std::string host_header = parts->host.find(':') != std::string::npos
                                        ? "[" + parts->host + "]:" + parts->port
                                        : parts->host + ":" + parts->port;
    step = std::make_shared<StepResult>();
    ws.async_handshake(host_header, parts->target, finish(step));
    if (!link->run_until(step, deadline)) return std::string("timed out in the WebSocket handshake");
    if (step->ec) return step->ec.message();
    // From here on each read bounds its own wait.
    tcp_layer.expires_never();
    Link* raw_link = link.get();
    ws.control_callback([raw_link](websocket::frame_type kind, beast::string_view) {
      if (kind != websocket::frame_type::close) raw_link->control_frame_seen = true;
    });
    return std::nullopt;
  };

  // The stream joins the link before any step, so a step cut off by the deadline is closed with it.
  std::optional<std::string> problem;
  if (secure) {
    link->tls.set_default_verify_paths();
    link->tls.set_verify_mode(net::ssl::verify_peer);
    link->stream = std::make_unique<SecureStream>(link->io, link->tls);
    problem = open(*std::get<std::unique_ptr<SecureStream>>(link->stream));
  } else {
    link->stream = std::make_unique<PlainStream>(link->io);
    problem = open(*std::get<std::unique_ptr<PlainStream>>(link->stream));
  }
  if (problem) return failed(*problem);

  if (!profile_.network.init_payload.empty()) {
    auto sent = std::make_shared<StepResult>();
    const std::string& payload = profile_.network.init_payload;
    link->with_stream([&](auto& ws) {
      ws.text(true);
      ws.async_write(net::buffer(payload), finish(sent));
    });
    const auto send_deadline = Clock::now() + wait_limit();
    if (!link->run_until(sent, send_deadline)) {
      return ConnectorError{ConnectorErrorKind::io, "ws init: timed out"};
    }
    if (sent->ec) return ConnectorError{ConnectorErrorKind::io, "ws init: " + sent->ec.message()};
  }
  link_ = std::move(link);
  return {};
}

void WebSocketConnector::disconnect() {
  auto link = std::move(link_);
  if (!link || link->closed) return;
  link->with_stream([](auto& ws) {
    // A close frame without status code or reason; its answer is not awaited.
    ws.async_close(websocket::close_reason{}, [](beast::error_code) {});
  });
  link->io.restart();
  link->io.run_for(kCloseSendLimit);
}

ConnectorResult<SampleBatch> WebSocketConnector::read(SteadyInstant) {
  if (!link_) return ConnectorError{ConnectorErrorKind::disconnected, "ws socket gone"};
  Link& link = *link_;
  if (link.closed) return ConnectorError{ConnectorErrorKind::disconnected, "ws closed"};
  if (!link.pending) link.start_read();

  // An expired wait leaves the read pending for the next call: nothing arrived this time.
  const auto deadline = Clock::now() + wait_limit();
  link.control_frame_seen = false;
  link.io.restart();
  while (!link.pending->done && !link.control_frame_seen) {
    const auto now = Clock::now();
    if (now >= deadline) break;
    link.io.run_one_for(deadline - now);
  }
  if (!link.pending->done) return SampleBatch{};  // a ping or pong, or nothing in time

  auto finished = std::move(link.pending);
  if (finished->ec) {
    if (finished->ec == websocket::error::closed || finished->ec == net::error::eof) {
      link.closed = true;
      return ConnectorError{ConnectorErrorKind::disconnected, "ws closed"};
    }
    return ConnectorError{ConnectorErrorKind::io, "ws read: " + finished->ec.message()};
  }
  auto text_of = [](const Link::PendingRead& message) {
    std::string text = beast::buffers_to_string(message.buffer.data());
    return message.binary ? lossy_utf8(text) : text;
  };
  NewestJsonMessage newest(profile_, "websocket");
  newest.add(text_of(*finished), sequence_);
  // The messages that came in behind it are taken too. A message only partly received stays
  // pending for the next read, and so does a close or failure met here: this read reports the
  // readings that came before it.
  for (std::size_t taken = 0; taken < kMaxWaitingMessages; ++taken) {
    link.start_read();
    link.run_ready();
    if (!link.pending->done || link.pending->ec) break;
    newest.add(text_of(*link.pending), sequence_);
    link.pending.reset();
  }
  return newest.take(last_raw_);
}

}  // namespace quillmor::hardware::connectors
