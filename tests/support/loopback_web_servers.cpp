/*
 * Two loopback servers, HTTP and WebSocket, each running its Asio handlers on one thread of its
 * own. Accept and read handlers start their own successor, so the chains go on until an error,
 * such as the acceptor being closed, ends them. Handlers record what they saw under a mutex, and
 * the test thread reads copies or waits on a condition variable. Work the test starts on a socket
 * is posted to the server's thread.
 */
#include "support/loopback_web_servers.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace quillmor::testing {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

// The unsigned char parameter matters: std::tolower is undefined for negative values other than
// EOF.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// An io_context on its own thread, stopped and joined when dropped.
struct IoThread {
  // The order of these members matters: the thread calls io.run() as soon as it is built, so the
  // context must exist, and the work guard must already keep run() from returning for lack of
  // work.
  net::io_context io;
  net::executor_work_guard<net::io_context::executor_type> work = net::make_work_guard(io);
  std::thread thread;
  IoThread() : thread([this] { io.run(); }) {}
  ~IoThread() {
    work.reset();
    // Dropping the guard alone would let run() go on until pending reads finish; stop() makes it
    // return without them, so join() does not hang on an idle client.
    io.stop();
    thread.join();
  }
  // Posts f and blocks until it has run, which is why capturing locals by reference works. Calling
  // it from the io thread would deadlock, as that thread would wait for itself.
  template <class F>
  void run_and_wait(F f) {
    std::promise<void> done;
    net::post(io, [&] {
      f();
      done.set_value();
    });
    done.get_future().wait();
  }
};

}  // namespace

// ---- HTTP ----

struct LoopbackHttpServer::Impl {
  Handler handler;
  IoThread io_thread;
  // Port 0 lets the system choose a free port. This constructor also binds and listens, so port()
  // is known before the first accept.
  tcp::acceptor acceptor{io_thread.io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)};
  mutable std::mutex mutex;
  std::vector<SeenRequest> requests;
  // Sockets of silent requests, kept open so that the client sees neither an answer nor a close.
  std::vector<std::shared_ptr<tcp::socket>> held;

  // Each pending operation holds a shared_ptr to its connection, so the buffer, request and
  // response outlive the read or write that uses them.
  struct Connection : std::enable_shared_from_this<Connection> {
    Impl* owner;
    tcp::socket socket;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    http::response<http::string_body> response;
    Connection(Impl* o, tcp::socket s) : owner(o), socket(std::move(s)) {}

    void start() {
      auto self = shared_from_this();
      http::async_read(socket, buffer, request, [self](beast::error_code ec, std::size_t) {
        if (!ec) self->answer();
      });
    }
    void answer() {
      SeenRequest seen;
      seen.method = std::string(request.method_string());
      seen.target = std::string(request.target());
      // If a header name is repeated, the last value wins: "X-A: 1" then "x-a: 2" leaves "2" under
      // "x-a".
      for (const auto& field : request) seen.headers[lower(std::string(field.name_string()))] = std::string(field.value());
      {
        std::lock_guard lock(owner->mutex);
        owner->requests.push_back(seen);
      }
      // Runs on the io thread, so a slow handler delays the other connections. The mutex is free
      // here, so the handler may call requests(), which already includes this request.
      const CannedResponse canned = owner->handler(seen);
      if (canned.silent) {
        std::lock_guard lock(owner->mutex);
        // Moving the socket out keeps it open when this Connection is destroyed after the return.
        owner->held.push_back(std::make_shared<tcp::socket>(std::move(socket)));
        return;
      }
      response.version(11);
      response.result(static_cast<http::status>(canned.status));
      for (const auto& [name, value] : canned.headers) response.set(name, value);
      // The lookup is case-sensitive, so a handler that sets its own type must spell the key
      // exactly this way.
      if (!canned.headers.contains("Content-Type")) response.set(http::field::content_type, "application/json");
      response.body() = canned.body;
      // One request per connection: this announces the shutdown that follows the write.
      response.keep_alive(false);
      // Sets Content-Length from the body, so it must come after the body is assigned.
      response.prepare_payload();
      auto self = shared_from_this();
      http::async_write(socket, response, [self](beast::error_code, std::size_t) {
        beast::error_code ignored;
        self->socket.shutdown(tcp::socket::shutdown_both, ignored);
      });
    }
  };

  void accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
      // Closing the acceptor completes the pending accept with an error, which ends the chain
      // here.
      if (ec) return;
      std::make_shared<Connection>(this, std::move(socket))->start();
      accept();
    });
  }
};

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : impl_(std::make_unique<Impl>()) {
  // Set before the first accept, so no connection can meet an empty handler.
  impl_->handler = std::move(handler);
  impl_->io_thread.run_and_wait([this] { impl_->accept(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // The sockets are used by handlers on the io thread, so they are closed there too, with no
  // handler running at the same time.
  impl_->io_thread.run_and_wait([this] {
    beast::error_code ignored;
    impl_->acceptor.close(ignored);
    for (auto& socket : impl_->held) socket->close(ignored);
  });
}

unsigned short LoopbackHttpServer::port() const { return impl_->acceptor.local_endpoint().port(); }

std::string LoopbackHttpServer::url(const std::string& path, const std::string& host) const {
  return "http://" + host + ":" + std::to_string(port()) + path;
}

std::vector<SeenRequest> LoopbackHttpServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

// ---- WebSocket ----

struct LoopbackWebSocketServer::Impl {
  IoThread io_thread;
  tcp::acceptor acceptor{io_thread.io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)};
  mutable std::mutex mutex;
  // Signalled for a new client, a message and a pong alike; each waiter checks its own condition.
  mutable std::condition_variable changed;
  bool refuse = false;
  int accepted = 0;
  std::shared_ptr<websocket::stream<tcp::socket>> client;
  std::vector<std::string> messages;
  std::vector<std::string> pong_payloads;

  // Reads the upgrade request in full and then answers it with a plain 403, keeping itself alive
  // through the handlers.
  struct Refusal : std::enable_shared_from_this<Refusal> {
    tcp::socket socket;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    http::response<http::string_body> response{http::status::forbidden, 11};
    explicit Refusal(tcp::socket s) : socket(std::move(s)) {}
    void start() {
      auto self = shared_from_this();
      http::async_read(socket, buffer, request, [self](beast::error_code ec, std::size_t) {
        if (ec) return;
        self->response.body() = "no";
        self->response.prepare_payload();
        http::async_write(self->socket, self->response, [self](beast::error_code, std::size_t) {});
      });
    }
  };

  void accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec) return;
      bool refusing;
      {
        std::lock_guard lock(mutex);
        // Decided once per connection: a later refuse_upgrades() does not touch clients already
        // accepted.
        refusing = refuse;
      }
      if (refusing) {
        std::make_shared<Refusal>(std::move(socket))->start();
      } else {
        auto ws = std::make_shared<websocket::stream<tcp::socket>>(std::move(socket));
        ws->async_accept([this, ws](beast::error_code ec) {
          if (ec) return;
          // Beast calls this only while a read is in progress, so pongs are noticed because
          // read_from() keeps a read pending.
          ws->control_callback([this](websocket::frame_type kind, beast::string_view payload) {
            if (kind != websocket::frame_type::pong) return;
            std::lock_guard lock(mutex);
            pong_payloads.emplace_back(payload);
            changed.notify_all();
          });
          {
            std::lock_guard lock(mutex);
            client = ws;
            // Cleared under the same lock that publishes the new client, so no waiter sees it
            // together with the previous client's messages. The accepted count carries on: after a
            // reconnect it is 2 and both lists are empty.
            messages.clear();
            pong_payloads.clear();
            ++accepted;
            changed.notify_all();
          }
          read_from(ws);
        });
      }
      accept();
    });
  }

  // Takes one whole message per read, with a fresh buffer each time. The next read starts only
  // after this one ends, as a stream allows one read at a time.
  void read_from(std::shared_ptr<websocket::stream<tcp::socket>> ws) {
    auto buffer = std::make_shared<beast::flat_buffer>();
    ws->async_read(*buffer, [this, ws, buffer](beast::error_code ec, std::size_t) {
      if (ec) return;
      {
        std::lock_guard lock(mutex);
        messages.push_back(beast::buffers_to_string(buffer->data()));
        changed.notify_all();
      }
      read_from(ws);
    });
  }

  // Runs start on the io thread and blocks the caller until done is called, so the text being sent
  // can be passed by reference. With no client yet it returns without sending, and write errors
  // are not reported.
  template <class Start>
  void client_operation(Start start) {
    std::promise<void> done;
    net::post(io_thread.io, [&] {
      std::shared_ptr<websocket::stream<tcp::socket>> ws;
      {
        std::lock_guard lock(mutex);
        ws = client;
      }
      if (!ws) {
        done.set_value();
        return;
      }
      start(*ws, [&done](beast::error_code) { done.set_value(); });
    });
    done.get_future().wait();
  }
};

LoopbackWebSocketServer::LoopbackWebSocketServer() : impl_(std::make_unique<Impl>()) {
  impl_->io_thread.run_and_wait([this] { impl_->accept(); });
}

LoopbackWebSocketServer::~LoopbackWebSocketServer() {
  impl_->io_thread.run_and_wait([this] {
    beast::error_code ignored;
    impl_->acceptor.close(ignored);
    // Closes the TCP socket directly, without a close handshake, so destruction does not depend on
    // the client's cooperation. No lock is needed, since client is assigned only on this thread.
    if (impl_->client) beast::get_lowest_layer(*impl_->client).close(ignored);
  });
}

unsigned short LoopbackWebSocketServer::port() const { return impl_->acceptor.local_endpoint().port(); }

std::string LoopbackWebSocketServer::url(const std::string& path) const {
  return "ws://127.0.0.1:" + std::to_string(port()) + path;
}

void LoopbackWebSocketServer::refuse_upgrades(bool refuse) {
  std::lock_guard lock(impl_->mutex);
  impl_->refuse = refuse;
}

bool LoopbackWebSocketServer::wait_for_client(std::chrono::milliseconds timeout) {
  std::unique_lock lock(impl_->mutex);
  // A client already present satisfies this at once; compare clients_accepted() to detect a
  // reconnect.
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->client != nullptr; });
}

int LoopbackWebSocketServer::clients_accepted() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->accepted;
}

void LoopbackWebSocketServer::send_text(const std::string& text) {
  impl_->client_operation([&](auto& ws, auto done) {
    // The mode persists on the stream, so each send sets its own.
    ws.text(true);
    ws.async_write(net::buffer(text), [done](beast::error_code ec, std::size_t) { done(ec); });
  });
}

void LoopbackWebSocketServer::send_binary(const std::string& bytes) {
  impl_->client_operation([&](auto& ws, auto done) {
    ws.binary(true);
    ws.async_write(net::buffer(bytes), [done](beast::error_code ec, std::size_t) { done(ec); });
  });
}

void LoopbackWebSocketServer::send_ping(const std::string& payload) {
  impl_->client_operation([&](auto& ws, auto done) {
    // The payload ends at its first NUL byte, and the protocol allows at most 125 bytes in a ping.
    ws.async_ping(websocket::ping_data(payload.c_str()), [done](beast::error_code ec) { done(ec); });
  });
}

void LoopbackWebSocketServer::close_connection() {
  // The close handshake ends only when the client reads our close frame, so it is not awaited.
  net::post(impl_->io_thread.io, [this] {
    std::shared_ptr<websocket::stream<tcp::socket>> ws;
    {
      std::lock_guard lock(impl_->mutex);
      ws = impl_->client;
    }
    // The handler's copy of ws keeps the stream alive until the handshake ends.
    if (ws) ws->async_close(websocket::close_code::normal, [ws](beast::error_code) {});
  });
}

std::vector<std::string> LoopbackWebSocketServer::received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->messages;
}

std::vector<std::string> LoopbackWebSocketServer::pongs() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->pong_payloads;
}

bool LoopbackWebSocketServer::wait_for_messages(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  // Messages are not consumed, so count is the total since the client connected: after waiting for
  // 1, wait for 2 to see the next.
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->messages.size() >= count; });
}

bool LoopbackWebSocketServer::wait_for_pongs(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->pong_payloads.size() >= count; });
}

}  // namespace quillmor::testing
