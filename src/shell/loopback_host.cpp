#include "shell/loopback_host.hpp"

#include <malloc.h>
#include <openssl/crypto.h>
#include <sys/random.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <set>
#include <span>
#include <vector>

#include "lib/app.hpp"
#include "lib/logging.hpp"
#include "shell/page_message.hpp"
#include "shell/page_router.hpp"

namespace quillmor::shell {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr std::string_view kCookieName = "quillmor_token";

// Bytes waiting for one command socket, the frame being written included. A client that stops
// reading is closed past this, so a stalled page can never make the core keep its events. Only a
// message alone in the queue may be larger, and the long answers the page asked for (a listing
// may be larger by itself).
constexpr std::size_t kMaxQueuedBytes = 16 * 1024 * 1024;

// Page messages from this size on are read on a thread of their own, so that the other pages'
// calls and events go on meanwhile; the socket reads its next message once this one is handed on.
constexpr std::size_t kLargeMessageBytes = 256 * 1024;

// A read buffer grown by one large message is given back rather than kept for the socket's life.
constexpr std::size_t kKeptReadBufferBytes = 1024 * 1024;

// The largest page message. No call of ours comes near it (a chart image as a number array is a
// few MiB); a larger one is refused from its frame header, before any of it is buffered, and the
// socket is closed.
constexpr std::size_t kMaxMessageBytes = 32 * 1024 * 1024;

// After a failed accept (at the descriptor limit, say) the pending connection is still there:
// retrying at once would spin, so the host waits this long first.
constexpr std::chrono::milliseconds kAcceptBackoff{100};

std::string url_decode(std::string_view in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size() && std::isxdigit(static_cast<unsigned char>(in[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(in[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(in.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else if (in[i] == '+') {
      out += ' ';
    } else {
      out += in[i];
    }
  }
  return out;
}

struct Target {
  std::string path;
  std::optional<std::string> token;
};

Target split_target(std::string_view target) {
  Target t;
  auto q = target.find('?');
  t.path = url_decode(target.substr(0, q));
  if (q == std::string_view::npos) return t;
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    auto amp = query.find('&');
    auto pair = query.substr(0, amp);
    auto eq = pair.find('=');
    if (pair.substr(0, eq) == "token" && eq != std::string_view::npos) t.token = url_decode(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return t;
}

std::optional<std::string> cookie_token(std::string_view header) {
  while (!header.empty()) {
    auto semi = header.find(';');
    auto part = header.substr(0, semi);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    auto eq = part.find('=');
    if (eq != std::string_view::npos && part.substr(0, eq) == kCookieName) return std::string(part.substr(eq + 1));
    if (semi == std::string_view::npos) break;
    header.remove_prefix(semi + 1);
  }
  return std::nullopt;
}

bool same_token(const std::string& expected, const std::optional<std::string>& given) {
  return given && given->size() == expected.size() && CRYPTO_memcmp(given->data(), expected.data(), expected.size()) == 0;
}

}  // namespace

bool accepts_brotli(std::string_view accept_encoding) {
  // Each element: a coding, optionally ";q=VALUE"; a quality of zero refuses the coding.
  auto trim = [](std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
  };
  while (!accept_encoding.empty()) {
    auto comma = accept_encoding.find(',');
    std::string_view element = accept_encoding.substr(0, comma);
    accept_encoding = comma == std::string_view::npos ? std::string_view{} : accept_encoding.substr(comma + 1);
    auto semicolon = element.find(';');
    std::string_view coding = trim(element.substr(0, semicolon));
    if (coding.size() != 2 || std::tolower(static_cast<unsigned char>(coding[0])) != 'b' ||
        std::tolower(static_cast<unsigned char>(coding[1])) != 'r') {
      continue;
    }
    if (semicolon == std::string_view::npos) return true;
    std::string_view parameter = trim(element.substr(semicolon + 1));
    if (!parameter.starts_with("q=") && !parameter.starts_with("Q=")) return true;
    std::string quality(trim(parameter.substr(2)));
    char* end = nullptr;
    double q = std::strtod(quality.c_str(), &end);
    return end != quality.c_str() && q > 0;
  }
  return false;
}

// Straight from the kernel's random source: the library's own generator would first spend some
// ten milliseconds setting itself up, before the host can say it is ready.
std::string make_token() {
  unsigned char bytes[16];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw std::runtime_error("no randomness for the loopback token");
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += hex[b >> 4];
    token += hex[b & 15];
  }
  return token;
}

class WsSession;
class HttpSession;

using SharedText = std::shared_ptr<const std::string>;

class LoopbackHost::Impl : public std::enable_shared_from_this<LoopbackHost::Impl> {
 public:
  Impl(std::shared_ptr<App> app, asio::io_context& io)
      : app(std::move(app)), io(io), acceptor(io), accept_backoff(io), token(make_token()) {}

  void accept();
  void connection_closed();
  void broadcast(const SharedText& text);
  // A new connection joins those that have not shown the token yet; the oldest of them gives
  // its room up when there are too many, so they can never keep the token holder out.
  void admit_unproven(const std::shared_ptr<HttpSession>& session);
  void proven(const HttpSession* session);

  std::shared_ptr<App> app;
  asio::io_context& io;
  tcp::acceptor acceptor;
  asio::steady_timer accept_backoff;
  std::string token;
  AssetLookup assets;
  std::set<std::weak_ptr<WsSession>, std::owner_less<std::weak_ptr<WsSession>>> sockets;
  std::deque<std::weak_ptr<HttpSession>> unproven;
  int event_subscription = 0;
  std::size_t open_connections = 0;
  bool accepting = false;
};

// Held by every session for as long as its connection lives; the host counts them.
class ConnectionSlot {
 public:
  explicit ConnectionSlot(std::shared_ptr<LoopbackHost::Impl> host) : host_(std::move(host)) { ++host_->open_connections; }
  ~ConnectionSlot() { host_->connection_closed(); }
  ConnectionSlot(const ConnectionSlot&) = delete;
  ConnectionSlot& operator=(const ConnectionSlot&) = delete;
  const std::shared_ptr<LoopbackHost::Impl>& host() const { return host_; }

 private:
  std::shared_ptr<LoopbackHost::Impl> host_;
};

class WsSession : public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(tcp::socket socket, std::unique_ptr<ConnectionSlot> slot)
      : ws_(std::move(socket)), slot_(std::move(slot)), host_(slot_->host()) {}

  void start(http::request<http::string_body> request) {
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(kMaxMessageBytes);
    // An answer leaves as one frame, however large: splitting it into small frames costs more
    // than building it.
    ws_.auto_fragment(false);
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      self->host_->sockets.insert(self);
      self->read();
    });
  }

  void send(std::string text) { send_shared(std::make_shared<const std::string>(std::move(text))); }

  // Events go to every socket as one shared text, never a copy per socket.
  void send_shared(SharedText text) { queue(Outgoing{std::move(text), false}); }

 private:
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) {
        self->host_->sockets.erase(self);
        return;
      }
      std::string text = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      if (self->buffer_.capacity() > kKeptReadBufferBytes) self->buffer_.shrink_to_fit();
      if (text.size() >= kLargeMessageBytes && self->read_elsewhere(text)) return;
      const bool large = text.size() >= kLargeMessageBytes;
      self->route(read_page_message(text));
      std::string().swap(text);
      if (large) give_memory_back();
      self->read();
    });
  }

  // The allocator keeps what a large message took (its text, its parsed form) for reuse; after
  // one, the free pages are handed back to the system so the core's size returns to its usual.
  static void give_memory_back() { ::malloc_trim(0); }

  // Reads (parses) a large message on the page-reading threads, so that the other pages' calls
  // and events go on meanwhile, and hands the call on back on the io thread, to the command lane
  // like every other call: synchronous commands run one at a time, whatever the size of the
  // message that called them. The socket's next message is read only after this one is handed on,
  // so the page's calls keep their order. False when those threads have no room (the message is
  // then read here).
  bool read_elsewhere(std::string& text) {
    auto& io = host_->io;
    auto self = shared_from_this();
    auto shared = std::make_shared<std::string>(std::move(text));
    auto& runtime = host_->app->runtime;
    const bool taken = runtime.spawn_waiting(WaitKind::page_reading, [self, &io, &runtime, shared] {
      auto read = std::make_shared<ReadMessage>(read_page_message(*shared));
      std::string().swap(*shared);
      asio::post(io, [self, &runtime, read] {
        self->route(std::move(*read));
        // What the message and its call took is given back away from the io thread.
        if (!runtime.spawn_waiting(WaitKind::page_reading, [read] { give_memory_back(); })) give_memory_back();
        self->read();
      });
    });
    if (!taken) text = std::move(*shared);
    return taken;
  }

  // One message on its way out. A long answer is not counted against the bound.
  struct Outgoing {
    SharedText text;
    bool long_answer;
  };

  void queue(Outgoing message) {
    if (closing_) return;
    if (!message.long_answer) queued_bytes_ += message.text->size();
    outbox_.push_back(std::move(message));
    if (outbox_.size() == 1) return write_next();
    if (queued_bytes_ > kMaxQueuedBytes) close_stalled();
  }

  void write_next() {
    ws_.text(true);
    ws_.async_write(asio::buffer(*outbox_.front().text), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) {
        self->outbox_.clear();
        self->queued_bytes_ = 0;
        self->host_->sockets.erase(self);
        return;
      }
      Outgoing written = std::move(self->outbox_.front());
      self->outbox_.pop_front();
      if (!written.long_answer) self->queued_bytes_ -= written.text->size();
      if (self->closing_) return;
      if (!self->outbox_.empty()) self->write_next();
    });
  }

  // The client stopped reading: it gets nothing more, and its connection ends, so the page's
  // bridge fails what is in flight and opens a new socket.
  void close_stalled() {
    closing_ = true;
    log::warn(log::kShell, "closed a command socket that stopped reading", {{"queued_bytes", std::to_string(queued_bytes_)}});
    host_->sockets.erase(weak_from_this());
    outbox_.erase(std::next(outbox_.begin()), outbox_.end());
    queued_bytes_ = outbox_.front().long_answer ? 0 : outbox_.front().text->size();
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).close(ignored);
  }

  // Hands one message on. A long answer is built elsewhere from what its call read here, in the
  // page's order, and sent when it is ready: the page's next calls are read and answered meanwhile.
  void route(ReadMessage read) {
    const bool long_answer = calls_for_long_answer(*host_->app, read);
    std::weak_ptr<WsSession> weak = weak_from_this();
    auto& io = host_->io;
    // Answers may come from any thread; the socket belongs to the io thread.
    PageSend send = [weak, &io, long_answer](std::string answer) {
      asio::post(io, [weak, long_answer, answer = std::move(answer)]() mutable {
        if (auto self = weak.lock()) self->queue(Outgoing{std::make_shared<const std::string>(std::move(answer)), long_answer});
      });
    };
    // The host admits only our own page (token and origin) and speaks for the window "main". Its
    // thread serves every page's socket, so the calls run on the command lane: one at a time, in
    // the order they came, while this thread goes on reading, writing and answering the rest.
    route_read_message(host_->app, std::move(read), PageOrigin{{"main", true}, nullptr, CommandPlace::command_lane},
                       send);
  }

  websocket::stream<tcp::socket> ws_;
  std::unique_ptr<ConnectionSlot> slot_;
  std::shared_ptr<LoopbackHost::Impl> host_;
  // Kept in pieces, bounded a little above the largest message: a flat buffer doubles by copying,
  // which held a message's size twice over while it arrived.
  beast::multi_buffer buffer_{kMaxMessageBytes + kKeptReadBufferBytes};
  std::deque<Outgoing> outbox_;
  std::size_t queued_bytes_ = 0;
  bool closing_ = false;
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, std::unique_ptr<ConnectionSlot> slot)
      : stream_(std::move(socket)), slot_(std::move(slot)), host_(slot_->host()) {}

  void start() { read(); }

  // Gives the connection's room up: its pending read ends, and the session with it.
  void evict() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

 private:
  void read() {
    request_ = {};
    stream_.expires_after(std::chrono::seconds(30));
    http::async_read(stream_, buffer_, request_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return;
      self->handle();
    });
  }

  void handle() {
    auto target = split_target(std::string_view(request_.target().data(), request_.target().size()));
    std::optional<std::string> token = target.token;
    if (!token) {
      auto cookie = request_.find(http::field::cookie);
      if (cookie != request_.end()) token = cookie_token(std::string_view(cookie->value().data(), cookie->value().size()));
    }
    const bool authorised = same_token(host_->token, token);
    // A refused request ends its connection: a client without the token keeps no room here.
    if (!authorised) return refuse();
    host_->proven(this);

    if (websocket::is_upgrade(request_)) {
      if (target.path != "/ipc" || !own_origin()) return refuse();
      stream_.expires_never();
      std::make_shared<WsSession>(stream_.release_socket(), std::move(slot_))->start(std::move(request_));
      return;
    }
    if (request_.method() != http::verb::get && request_.method() != http::verb::head) {
      return respond(http::status::method_not_allowed, "text/plain", "method not allowed");
    }
    bool brotli_ok = false;
    if (auto enc = request_.find(http::field::accept_encoding); enc != request_.end()) {
      brotli_ok = accepts_brotli(std::string_view(enc->value().data(), enc->value().size()));
    }
    std::optional<ServedAsset> asset;
    if (host_->assets) asset = host_->assets(target.path, brotli_ok);
    if (!asset) return respond(http::status::not_found, "text/plain", "not found");

    auto response = std::make_shared<http::response<http::string_body>>(http::status::ok, request_.version());
    response->set(http::field::content_type, asset->content_type);
    response->set(http::field::cache_control, asset->cache_control);
    response->set(http::field::vary, "Accept-Encoding");
    if (target.token && authorised) {
      response->set(http::field::set_cookie,
                    std::string(kCookieName) + "=" + host_->token + "; Path=/; HttpOnly; SameSite=Strict");
    }
    if (asset->brotli) response->set(http::field::content_encoding, "br");
    response->body() = std::move(asset->body);
    response->keep_alive(request_.keep_alive());
    send(response);
  }

  void refuse() {
    request_.keep_alive(false);
    respond(http::status::forbidden, "text/plain", "forbidden");
  }

  // Only our own pages may open the command socket. Browsers always send Origin on a WebSocket;
  // a tool without one still needs the token.
  bool own_origin() const {
    auto origin = request_.find(http::field::origin);
    if (origin == request_.end()) return true;
    std::string expected = "http://127.0.0.1:" + std::to_string(stream_.socket().local_endpoint().port());
    return std::string_view(origin->value().data(), origin->value().size()) == expected;
  }

  void respond(http::status status, const char* type, std::string body) {
    auto response = std::make_shared<http::response<http::string_body>>(status, request_.version());
    response->set(http::field::content_type, type);
    response->body() = std::move(body);
    response->keep_alive(request_.keep_alive());
    send(response);
  }

  // A HEAD answer states the length of the body a GET would get and carries none, so that a
  // kept-alive client reads the next answer where it starts.
  void send(std::shared_ptr<http::response<http::string_body>> response) {
    response->prepare_payload();
    if (request_.method() == http::verb::head) response->body().clear();
    http::async_write(stream_, *response, [self = shared_from_this(), response](beast::error_code ec, std::size_t) {
      if (ec || !response->keep_alive()) {
        beast::error_code ignored;
        self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        return;
      }
      self->read();
    });
  }

  beast::tcp_stream stream_;
  std::unique_ptr<ConnectionSlot> slot_;
  std::shared_ptr<LoopbackHost::Impl> host_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
};

void LoopbackHost::Impl::admit_unproven(const std::shared_ptr<HttpSession>& session) {
  std::erase_if(unproven, [](const std::weak_ptr<HttpSession>& weak) { return weak.expired(); });
  while (unproven.size() >= kMaxUnprovenConnections) {
    if (auto oldest = unproven.front().lock()) oldest->evict();
    unproven.pop_front();
  }
  unproven.push_back(session);
}

void LoopbackHost::Impl::proven(const HttpSession* session) {
  std::erase_if(unproven, [session](const std::weak_ptr<HttpSession>& weak) {
    auto held = weak.lock();
    return !held || held.get() == session;
  });
}

void LoopbackHost::Impl::accept() {
  if (open_connections >= kMaxOpenConnections) {
    accepting = false;  // resumed when a connection closes
    return;
  }
  accepting = true;
  acceptor.async_accept(io, [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
    if (!self->acceptor.is_open()) return;
    if (ec) {
      log::warn(log::kShell, "accepting a connection failed", {{"error", ec.message()}});
      self->accept_backoff.expires_after(kAcceptBackoff);
      self->accept_backoff.async_wait([self](beast::error_code waited) {
        if (!waited && self->acceptor.is_open()) self->accept();
      });
      return;
    }
    auto session = std::make_shared<HttpSession>(std::move(socket), std::make_unique<ConnectionSlot>(self));
    self->admit_unproven(session);
    session->start();
    self->accept();
  });
}

void LoopbackHost::Impl::connection_closed() {
  --open_connections;
  if (!accepting && acceptor.is_open()) accept();
}

void LoopbackHost::Impl::broadcast(const SharedText& text) {
  // A send may close its socket and leave the set, so the set is not walked while sending.
  std::vector<std::shared_ptr<WsSession>> open;
  open.reserve(sockets.size());
  for (auto it = sockets.begin(); it != sockets.end();) {
    if (auto socket = it->lock()) {
      open.push_back(std::move(socket));
      ++it;
    } else {
      it = sockets.erase(it);
    }
  }
  for (const auto& socket : open) socket->send_shared(text);
}

LoopbackHost::LoopbackHost(std::shared_ptr<App> app, asio::io_context& io)
    : impl_(std::make_shared<Impl>(std::move(app), io)) {
  std::weak_ptr<Impl> weak = impl_;
  impl_->event_subscription = impl_->app->events.subscribe_groups([weak, &io](std::span<const EventBus::Emitted> events) {
    // Posting under the bus's lock keeps the emission order on the io thread. A group leaves as one
    // message: the page takes it in one task instead of one per event.
    auto text = std::make_shared<const std::string>(events_text(events));
    asio::post(io, [weak, text = std::move(text)] {
      if (auto impl = weak.lock()) impl->broadcast(text);
    });
  });
}

LoopbackHost::~LoopbackHost() {
  impl_->app->events.unsubscribe(impl_->event_subscription);
  beast::error_code ignored;
  impl_->acceptor.close(ignored);
  impl_->accept_backoff.cancel();
}

void LoopbackHost::set_asset_lookup(AssetLookup lookup) { impl_->assets = std::move(lookup); }

Status LoopbackHost::listen(std::uint16_t port) {
  beast::error_code ec;
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  impl_->acceptor.open(endpoint.protocol(), ec);
  if (!ec) impl_->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl_->acceptor.bind(endpoint, ec);
  if (!ec) impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return Error(ec.message()).context("binding the loopback host");
  impl_->accept();
  return {};
}

std::uint16_t LoopbackHost::port() const { return impl_->acceptor.local_endpoint().port(); }
const std::string& LoopbackHost::token() const { return impl_->token; }
std::string LoopbackHost::page_url() const {
  return "http://127.0.0.1:" + std::to_string(port()) + "/?token=" + impl_->token;
}

}  // namespace quillmor::shell
