#pragma once

#include <cstdint>
#include <string>

namespace quillmor::platform {

// Our own declarations of the few Phidget22 calls the temperature connector makes. The vendor's
// library is loaded at run time, so the program builds and runs where it is not installed.
// Handles are the library's opaque channel pointers; a temperature-sensor handle is also a
// generic channel handle. Every call answers the library's return code (0 for success).
struct Phidget22Api {
  using Handle = void*;
  using TemperatureChangeHandler = void (*)(Handle channel, void* context, double temperature);
  using ChannelEventHandler = void (*)(Handle channel, void* context);

  int (*PhidgetTemperatureSensor_create)(Handle* channel) = nullptr;
  int (*PhidgetTemperatureSensor_delete)(Handle* channel) = nullptr;
  int (*Phidget_setDeviceSerialNumber)(Handle channel, std::int32_t serial_number) = nullptr;
  int (*Phidget_setIsHubPortDevice)(Handle channel, int is_hub_port_device) = nullptr;
  int (*Phidget_setHubPort)(Handle channel, int hub_port) = nullptr;
  int (*Phidget_setChannel)(Handle channel, int channel_number) = nullptr;
  int (*Phidget_openWaitForAttachment)(Handle channel, std::uint32_t timeout_ms) = nullptr;
  int (*PhidgetTemperatureSensor_setThermocoupleType)(Handle channel, int thermocouple_type) = nullptr;
  int (*Phidget_setDataInterval)(Handle channel, std::uint32_t interval_ms) = nullptr;
  int (*PhidgetTemperatureSensor_setOnTemperatureChangeHandler)(Handle channel, TemperatureChangeHandler handler,
                                                                void* context) = nullptr;
  int (*PhidgetTemperatureSensor_getTemperature)(Handle channel, double* temperature) = nullptr;
  int (*Phidget_getDeviceSerialNumber)(Handle channel, std::int32_t* serial_number) = nullptr;
  int (*Phidget_getErrorDescription)(int code, const char** description) = nullptr;
  int (*Phidget_getIsOpen)(Handle channel, int* is_open) = nullptr;
  int (*Phidget_close)(Handle channel) = nullptr;
  // Attach and detach notices: a board pulled from USB must not keep reporting its last reading.
  int (*Phidget_setOnAttachHandler)(Handle channel, ChannelEventHandler handler, void* context) = nullptr;
  int (*Phidget_setOnDetachHandler)(Handle channel, ChannelEventHandler handler, void* context) = nullptr;
};

// The library's file name as the dynamic loader looks it up.
inline constexpr const char* kPhidget22Library = "libphidget22.so.0";

// The loaded library, or null when it (or one of the calls) is missing. Loaded on first use and
// kept for the life of the process: the library runs threads of its own that must never find
// their code unmapped.
const Phidget22Api* phidget22_api();
// Why the library could not be loaded; empty once it is.
std::string phidget22_load_error();

}  // namespace quillmor::platform
