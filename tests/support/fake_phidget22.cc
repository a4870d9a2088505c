// A stand-in for the Phidget22 library with the calls the temperature connector makes, built as
// "libphidget22.so.0" so the program loads it the same way it loads the real one. Tests script it
// through the fake_phidget_* calls; a program started with FAKE_PHIDGET_TEMPERATURE set sees one
// attached board that reads that temperature.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using TemperatureChangeHandler = void (*)(void* channel, void* context, double temperature);
using ChannelEventHandler = void (*)(void* channel, void* context);

// Each of these is returned in place of the 0 that means success. Only kTimeout has a built-in
// text in Phidget_getErrorDescription.
constexpr int kTimeout = 3;
constexpr int kBadArgument = 4;
constexpr int kClosed = 0x34;
constexpr int kUnknownValue = 0x33;

// What a handle points to. Each handler is kept with its context pointer because both are needed
// when it is called. Channels start closed, and emit and plug pass over closed ones.
struct FakeChannel {
  bool open = false;
  TemperatureChangeHandler on_change = nullptr;
  void* change_context = nullptr;
  ChannelEventHandler on_attach = nullptr;
  void* attach_context = nullptr;
  ChannelEventHandler on_detach = nullptr;
  void* detach_context = nullptr;
};

// The mutex guards all the other fields. calls_copy is separate from calls so that text handed to
// a test is not changed by calls logged afterwards.
struct FakeState {
  std::mutex mutex;
  std::set<FakeChannel*> channels;
  bool attached = false;
  bool has_temperature = false;
  double temperature = 0.0;
  int serial = 0;
  int open_error = 0;
  std::string open_error_description;
  int attach_wait_ms = 20;
  std::string calls;
  std::string calls_copy;

  // Takes the mutex itself, so it must not be called with the mutex held. Channels and
  // attach_wait_ms are left as they are: a channel not yet deleted still counts after a reset.
  void reset() {
    std::lock_guard lock(mutex);
    const char* preset = std::getenv("FAKE_PHIDGET_TEMPERATURE");
    attached = preset != nullptr;
    has_temperature = preset != nullptr;
    // With the variable set to "21.5" the board is attached and reads 21.5; text that is not a
    // number still attaches it, reading 0.0.
    temperature = preset ? std::atof(preset) : 0.0;
    const char* serial_text = std::getenv("FAKE_PHIDGET_SERIAL");
    serial = serial_text ? std::atoi(serial_text) : 0;
    open_error = 0;
    open_error_description.clear();
    calls.clear();
  }
  // Does not lock: the caller must already hold the mutex.
  void log(const std::string& call) { calls += call + ";"; }
};

FakeState& state() {
  // The initializer runs once, on the first call from whichever thread comes first, so the
  // environment is in effect before any scripting call.
  static FakeState* fake = [] {
    auto* s = new FakeState;  // lives as long as the process: library threads may still call in
    s->reset();
    return s;
  }();
  return *fake;
}

FakeChannel* channel_of(void* handle) { return static_cast<FakeChannel*>(handle); }

// Joins before returning, so all handlers have finished when emit or plug returns, and the body
// may capture the caller's locals by reference. A handler that waits for the calling thread would
// therefore block for good.
template <class F>
void from_library_thread(F body) {
  std::thread(body).join();
}

}  // namespace

extern "C" {

int PhidgetTemperatureSensor_create(void** handle) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  auto* channel = new FakeChannel;
  s.channels.insert(channel);
  *handle = channel;
  s.log("create");
  return 0;
}

int PhidgetTemperatureSensor_delete(void** handle) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  // A deleted handle is set to null below, so deleting through the same variable again ends here
  // and is not logged.
  if (handle == nullptr || *handle == nullptr) return kBadArgument;
  s.channels.erase(channel_of(*handle));
  delete channel_of(*handle);
  *handle = nullptr;
  s.log("delete");
  return 0;
}

// Like the other setters that only log, this ignores the handle. Tests check the value in the call
// text: 1234 appears as "serial=1234;".
int Phidget_setDeviceSerialNumber(void*, std::int32_t serial) {
  std::lock_guard lock(state().mutex);
  state().log("serial=" + std::to_string(serial));
  return 0;
}

int Phidget_setIsHubPortDevice(void*, int flag) {
  std::lock_guard lock(state().mutex);
  state().log("hubPortDevice=" + std::to_string(flag));
  return 0;
}

int Phidget_setHubPort(void*, int port) {
  std::lock_guard lock(state().mutex);
  state().log("hubPort=" + std::to_string(port));
  return 0;
}

int Phidget_setChannel(void*, int channel) {
  std::lock_guard lock(state().mutex);
  state().log("channel=" + std::to_string(channel));
  return 0;
}

// A scripted error comes first, even with a board attached; then an attached board opens the
// channel at once; otherwise the call waits and times out. The attempt is logged in all three
// cases.
int Phidget_openWaitForAttachment(void* handle, std::uint32_t timeout_ms) {
  auto& s = state();
  int wait_ms = 0;
  {
    std::lock_guard lock(s.mutex);
    s.log("open(" + std::to_string(timeout_ms) + ")");
    if (s.open_error != 0) return s.open_error;
    if (s.attached) {
      channel_of(handle)->open = true;
      return 0;
    }
    // The shorter time wins: with attach_wait_ms at 20, a timeout of 5000 sleeps 20 ms and a
    // timeout of 5 sleeps 5 ms, which keeps tests quick.
    wait_ms = static_cast<int>(std::min<std::uint32_t>(timeout_ms, static_cast<std::uint32_t>(s.attach_wait_ms)));
  }
  // Sleeps after the lock is released, so other threads can use the library meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
  return kTimeout;
}

int PhidgetTemperatureSensor_setThermocoupleType(void*, int type) {
  std::lock_guard lock(state().mutex);
  state().log("thermocouple=" + std::to_string(type));
  return 0;
}

int Phidget_setDataInterval(void*, std::uint32_t interval) {
  std::lock_guard lock(state().mutex);
  state().log("interval=" + std::to_string(interval));
  return 0;
}

// Replaces the earlier handler and context. A null handler ends the notifications, as emit skips
// it.
int PhidgetTemperatureSensor_setOnTemperatureChangeHandler(void* handle, TemperatureChangeHandler handler,
                                                           void* context) {
  std::lock_guard lock(state().mutex);
  channel_of(handle)->on_change = handler;
  channel_of(handle)->change_context = context;
  return 0;
}

int Phidget_setOnAttachHandler(void* handle, ChannelEventHandler handler, void* context) {
  std::lock_guard lock(state().mutex);
  channel_of(handle)->on_attach = handler;
  channel_of(handle)->attach_context = context;
  return 0;
}

int Phidget_setOnDetachHandler(void* handle, ChannelEventHandler handler, void* context) {
  std::lock_guard lock(state().mutex);
  channel_of(handle)->on_detach = handler;
  channel_of(handle)->detach_context = context;
  return 0;
}

int PhidgetTemperatureSensor_getTemperature(void* handle, double* temperature) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.log("getTemperature");
  // A closed channel or a missing board is reported before a missing reading. On either failure
  // the output is not written, though the call is already logged.
  if (!channel_of(handle)->open || !s.attached) return kClosed;
  if (!s.has_temperature) return kUnknownValue;
  *temperature = s.temperature;
  return 0;
}

int Phidget_getDeviceSerialNumber(void*, std::int32_t* serial) {
  std::lock_guard lock(state().mutex);
  *serial = state().serial;
  return 0;
}

int Phidget_getErrorDescription(int code, const char** description) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  // The scripted text is tried first, so it also replaces "Timed Out" when the scripted code is
  // kTimeout. The pointer leads into the shared state and holds only until the next fail_open or
  // reset.
  if (code == s.open_error && !s.open_error_description.empty()) {
    *description = s.open_error_description.c_str();
  } else if (code == kTimeout) {
    *description = "Timed Out";
  } else {
    return kBadArgument;
  }
  return 0;
}

int Phidget_getIsOpen(void* handle, int* open) {
  std::lock_guard lock(state().mutex);
  *open = channel_of(handle)->open ? 1 : 0;
  return 0;
}

// Keeps the handlers and the channel itself; only delete frees it and lowers the live count.
int Phidget_close(void* handle) {
  std::lock_guard lock(state().mutex);
  channel_of(handle)->open = false;
  state().log("close");
  return 0;
}

// ---- scripting ----

void fake_phidget_reset() { state().reset(); }

// Changes the flag alone and runs no handler; fake_phidget_plug does both.
void fake_phidget_set_attached(int attached) {
  std::lock_guard lock(state().mutex);
  state().attached = attached != 0;
}

void fake_phidget_set_serial(int serial) {
  std::lock_guard lock(state().mutex);
  state().serial = serial;
}

// With available at 0, an attached and open channel answers getTemperature with kUnknownValue.
void fake_phidget_set_temperature(double temperature, int available) {
  std::lock_guard lock(state().mutex);
  state().temperature = temperature;
  state().has_temperature = available != 0;
}

// Stays in force for later opens until changed or reset; code 0 lets opens succeed again.
void fake_phidget_fail_open(int code, const char* description) {
  std::lock_guard lock(state().mutex);
  state().open_error = code;
  state().open_error_description = description ? description : "";
}

// Sends a new temperature to every open channel's change handler, from a thread of the library's.
void fake_phidget_emit(double temperature) {
  // Handlers are collected under the lock but called after it is released, because a handler may
  // call back into this library, which locks the same mutex. The temperature that getTemperature
  // reads is not changed.
  std::vector<std::pair<TemperatureChangeHandler, std::pair<void*, void*>>> handlers;
  {
    std::lock_guard lock(state().mutex);
    for (auto* channel : state().channels) {
      if (channel->open && channel->on_change) handlers.push_back({channel->on_change, {channel, channel->change_context}});
    }
  }
  from_library_thread([&] {
    for (auto& [handler, target] : handlers) handler(target.first, target.second, temperature);
  });
}

// The board is pulled out (attached 0) or plugged back in (1): handlers run on a library thread.
void fake_phidget_plug(int attached) {
  std::vector<std::pair<ChannelEventHandler, std::pair<void*, void*>>> handlers;
  {
    std::lock_guard lock(state().mutex);
    state().attached = attached != 0;
    for (auto* channel : state().channels) {
      // Unplugging leaves open set, so the same channel gets its attach handler when the board is
      // plugged back in.
      if (!channel->open) continue;
      auto handler = attached ? channel->on_attach : channel->on_detach;
      auto context = attached ? channel->attach_context : channel->detach_context;
      if (handler) handlers.push_back({handler, {channel, context}});
    }
  }
  from_library_thread([&] {
    for (auto& [handler, target] : handlers) handler(target.first, target.second);
  });
}

// The calls made since the last reset, each followed by ";".
const char* fake_phidget_calls() {
  std::lock_guard lock(state().mutex);
  // The returned text stays valid until the next call of this function.
  state().calls_copy = state().calls;
  return state().calls_copy.c_str();
}

// Channels created and not yet deleted, open or closed; 0 at the end of a test shows that none
// leaked.
int fake_phidget_live_channels() {
  std::lock_guard lock(state().mutex);
  return static_cast<int>(state().channels.size());
}

}  // extern "C"
