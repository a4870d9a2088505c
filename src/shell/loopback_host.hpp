#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/app.hpp"

// Only the host and its owner need the io_context itself; users of the host see its name.
namespace boost::asio {
class io_context;
}

namespace quillmor::shell {

// One file of the page as the host serves it.
struct ServedAsset {
  std::string content_type;
  std::string body;
  bool brotli = false;  // body is Brotli-compressed
  std::string cache_control = "no-store";
};
// accepts_brotli: the client takes "Content-Encoding: br"; only then may the body be compressed.
using AssetLookup = std::function<std::optional<ServedAsset>(std::string_view path, bool accepts_brotli)>;

// Whether an Accept-Encoding header value admits Brotli ("br" with a quality above 0).
bool accepts_brotli(std::string_view accept_encoding);

// Connections open at once (page requests and command sockets). Past it the host stops accepting
// until one closes; the operating system keeps the rest waiting in its backlog.
inline constexpr std::size_t kMaxOpenConnections = 128;

// Of those, connections that have not shown the token yet. One more makes the oldest of them close,
// so that clients without the token can never take the room of the one that has it.
inline constexpr std::size_t kMaxUnprovenConnections = 32;

// Serves the page on 127.0.0.1 and carries commands and events over one WebSocket per page.
// Every request needs the random token made at start. Its sockets are served on the io_context's
// thread, which is the main thread; the calls the pages send run on the runtime's command lane,
// synchronous ones one at a time in the order they came, so that no command, however long it
// works or waits (a busy database, a long setting), keeps the sockets of the other pages waiting.
class LoopbackHost {
 public:
  LoopbackHost(std::shared_ptr<App> app, boost::asio::io_context& io);
  ~LoopbackHost();
  LoopbackHost(const LoopbackHost&) = delete;
  LoopbackHost& operator=(const LoopbackHost&) = delete;

  void set_asset_lookup(AssetLookup lookup);

  // Binds 127.0.0.1:port (0: any free port) and starts accepting.
  Status listen(std::uint16_t port);
  std::uint16_t port() const;
  const std::string& token() const;
  // "http://127.0.0.1:PORT/?token=TOKEN"
  std::string page_url() const;

  class Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

// A random token for the loopback host, 32 hex digits.
std::string make_token();

}  // namespace quillmor::shell
