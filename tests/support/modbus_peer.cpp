/*
 * Serves Modbus requests on a background thread from a register table that the test changes under
 * a mutex. The base class answers single requests, while the TCP and RTU classes supply the loop
 * that obtains them. The RTU peer sits behind a bridge that copies bytes between two
 * pseudo-terminals. The loops use short waits so that they notice stop_, and the thread must be
 * joined before anything it uses is released.
 */
#include "support/modbus_peer.hpp"

#include <arpa/inet.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace quillmor::testing {

ModbusPeer::ModbusPeer() {
  // No coils or discrete inputs, and 64 registers of each kind, so valid addresses are 0 to 63.
  mapping_ = modbus_mapping_new(0, 0, 64, 64);
  if (!mapping_) throw std::runtime_error("modbus_mapping_new failed");
}

ModbusPeer::~ModbusPeer() {
  if (mapping_) modbus_mapping_free(mapping_);
}

void ModbusPeer::set_holding(std::uint16_t address, std::uint16_t value) {
  std::lock_guard lock(mapping_mutex_);
  mapping_->tab_registers[address] = value;
}

void ModbusPeer::set_input(std::uint16_t address, std::uint16_t value) {
  std::lock_guard lock(mapping_mutex_);
  mapping_->tab_input_registers[address] = value;
}

void ModbusPeer::answer_exception(std::uint8_t code, int count) {
  std::lock_guard lock(mapping_mutex_);
  exception_code_ = code;
  exceptions_left_ = count;
}

void ModbusPeer::start(modbus_t* context) {
  context_ = context;
  // With this 50 ms limit modbus_receive returns regularly even on an idle link, which lets
  // serve() check stop_.
  modbus_set_indication_timeout(context_, 0, 50'000);
  thread_ = std::thread([this] { serve(); });
}

// Derived destructors call this first, because serve() uses their members. The join comes before
// the context is freed, and a second call does nothing.
void ModbusPeer::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (context_) {
    modbus_close(context_);
    modbus_free(context_);
    context_ = nullptr;
  }
}

bool ModbusPeer::answer_one(bool& link_lost) {
  std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
  int rc = modbus_receive(context_, query);
  if (rc == 0) return false;  // a request for another unit
  if (rc < 0) {
    // A time-out only means that no request came; any other error counts as a lost link.
    link_lost = errno != ETIMEDOUT;
    return false;
  }
  std::lock_guard lock(mapping_mutex_);
  ++requests_;  // counted before the reply leaves, so a client that has its answer sees the count
  // After answer_exception(11, 2) the next two requests get code 11 and the third gets its
  // registers.
  if (exceptions_left_ > 0) {
    --exceptions_left_;
    modbus_reply_exception(context_, query, exception_code_);
  } else {
    modbus_reply(context_, query, rc, mapping_);
  }
  return true;
}

ModbusTcpPeer::ModbusTcpPeer(std::uint16_t port) {
  modbus_t* context = modbus_new_tcp("127.0.0.1", port);
  if (!context) throw std::runtime_error("modbus_new_tcp failed");
  listener_ = modbus_tcp_listen(context, 1);
  if (listener_ < 0) throw std::runtime_error("modbus_tcp_listen failed");
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  // When port is 0, this is how the port the system picked becomes known.
  getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  start(context);
}

ModbusTcpPeer::~ModbusTcpPeer() {
  stop();
  if (listener_ >= 0) ::close(listener_);
}

void ModbusTcpPeer::serve() {
  while (!stop_) {
    pollfd pfd{listener_, POLLIN, 0};
    // Accepting only after poll reports a connection keeps the thread from blocking where it could
    // not see stop_.
    if (::poll(&pfd, 1, 50) <= 0) continue;
    if (modbus_tcp_accept(context_, &listener_) < 0) continue;
    bool lost = false;
    while (!stop_ && !lost) answer_one(lost);
    // Drops this client's connection but keeps the context for the next accept; clients are served
    // one at a time.
    modbus_close(context_);
  }
}

PtyBridge::PtyBridge() {
  thread_ = std::thread([this] {
    const int ends[2] = {left_.controller_fd(), right_.controller_fd()};
    while (!stop_) {
      pollfd pfds[2] = {{ends[0], POLLIN, 0}, {ends[1], POLLIN, 0}};
      if (::poll(pfds, 2, 20) <= 0) continue;
      bool moved = false;
      for (int i = 0; i < 2; ++i) {
        if (!(pfds[i].revents & POLLIN)) continue;
        char buf[512];
        ssize_t n = ::read(ends[i], buf, sizeof buf);
        if (n <= 0) continue;
        ssize_t off = 0;
        while (off < n) {
          // A write may be partial: if 200 of 300 bytes are taken, the next round sends the last
          // 100. Index 1 - i is the opposite side.
          ssize_t w = ::write(ends[1 - i], buf + off, static_cast<std::size_t>(n - off));
          if (w <= 0) break;
          off += w;
        }
        moved = true;
      }
      // A side nobody holds open reports a hang-up at once; do not spin on it.
      if (!moved) ::usleep(2000);
    }
  });
}

// Writes straight to the left controller, past the copying thread, so the right end receives none
// of it. Pieces of at most 256 bytes and the poll let it follow the reader's pace until the
// deadline.
void PtyBridge::noise_to_left(std::string_view bytes) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!bytes.empty() && std::chrono::steady_clock::now() < deadline) {
    pollfd pfd{left_.controller_fd(), POLLOUT, 0};
    if (::poll(&pfd, 1, 50) <= 0) continue;
    const ssize_t n = ::write(left_.controller_fd(), bytes.data(), std::min<std::size_t>(bytes.size(), 256));
    if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

PtyBridge::~PtyBridge() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

ModbusRtuPeer::ModbusRtuPeer() {
  modbus_t* context = modbus_new_rtu(bridge_.right_path().c_str(), 9600, 'N', 8, 1);
  if (!context) throw std::runtime_error("modbus_new_rtu failed");
  // The RTU unit answers as number 1, so requests must be addressed to that unit.
  modbus_set_slave(context, 1);
  if (modbus_connect(context) != 0) throw std::runtime_error("modbus_connect (rtu) failed");
  start(context);
}

// Joins the thread while bridge_ still exists; members are destroyed only after this body.
ModbusRtuPeer::~ModbusRtuPeer() { stop(); }

void ModbusRtuPeer::serve() {
  while (!stop_) {
    bool lost = false;
    answer_one(lost);
    // An error that persists would return at once each time, so the pause prevents a busy loop.
    if (lost) ::usleep(5000);
  }
}

}  // namespace quillmor::testing
