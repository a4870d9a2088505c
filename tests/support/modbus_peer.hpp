#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "support/pty_pair.hpp"

typedef struct _modbus modbus_t;
typedef struct _modbus_mapping_t modbus_mapping_t;

namespace quillmor::testing {

// A Modbus unit served by the Modbus library's own server side, holding 64 holding and 64 input
// registers (all 0 until set).
class ModbusPeer {
 public:
  virtual ~ModbusPeer();
  void set_holding(std::uint16_t address, std::uint16_t value);
  void set_input(std::uint16_t address, std::uint16_t value);
  // The next `count` requests are answered with this exception code (11: the device behind a
  // gateway did not answer) instead of their registers.
  void answer_exception(std::uint8_t code, int count);
  // Requests answered so far.
  int requests() const { return requests_.load(); }

 protected:
  ModbusPeer();
  void start(modbus_t* context);
  void stop();
  virtual void serve() = 0;
  // Answers one request; false when the link is gone or nothing came within the poll interval.
  bool answer_one(bool& link_lost);

  modbus_t* context_ = nullptr;
  modbus_mapping_t* mapping_ = nullptr;
  std::mutex mapping_mutex_;
  std::uint8_t exception_code_ = 0;  // under mapping_mutex_
  int exceptions_left_ = 0;          // under mapping_mutex_
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

// Modbus TCP on 127.0.0.1 at a port chosen by the system, or at a given one (a peer coming back).
class ModbusTcpPeer final : public ModbusPeer {
 public:
  explicit ModbusTcpPeer(std::uint16_t port = 0);
  ~ModbusTcpPeer() override;
  std::uint16_t port() const { return port_; }

 private:
  void serve() override;
  int listener_ = -1;
  std::uint16_t port_ = 0;
};

// Copies bytes between the controller sides of two pseudo-terminals, so that two programs that
// each open a serial device talk to each other.
class PtyBridge {
 public:
  PtyBridge();
  ~PtyBridge();
  const std::string& left_path() const { return left_.device_path(); }
  const std::string& right_path() const { return right_.device_path(); }
  // Bytes on the line that only the left end hears, as noise on the wire would give; returns once
  // the line has taken them all, or after a few seconds when nobody reads them.
  void noise_to_left(std::string_view bytes) const;

 private:
  PtyPair left_;
  PtyPair right_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Modbus RTU unit 1 at 9600 8N1 on one end of a pty bridge; the program opens `device_path()`.
class ModbusRtuPeer final : public ModbusPeer {
 public:
  ModbusRtuPeer();
  ~ModbusRtuPeer() override;
  const std::string& device_path() const { return bridge_.left_path(); }
  // Noise that reaches the program and not the unit.
  void noise_to_program(std::string_view bytes) const { bridge_.noise_to_left(bytes); }

 private:
  void serve() override;
  PtyBridge bridge_;
};

}  // namespace quillmor::testing
