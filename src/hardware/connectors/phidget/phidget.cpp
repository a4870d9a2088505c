/*
 * Opens one Phidget22 temperature channel per configured entry and turns what the library delivers
 * into sample batches. Library callbacks write into a mutex-guarded cell per channel, and read()
 * takes its values from those cells, asking the library directly only while a cell is empty.
 * connect() must succeed before read() has channels to report, and it first drops the ones from an
 * earlier connect. Teardown runs in a fixed order, because the library holds raw pointers to the
 * callback boxes until a handle is deleted.
 */
#include "hardware/connectors/phidget/phidget.hpp"

#include "hardware/connectors/phidget/phidget_codes.hpp"
#include "lib/utf8.hpp"

namespace quillmor::hardware::connectors {
namespace {

using Handle = platform::Phidget22Api::Handle;

// Clears only the detached flag. The cell stays empty after a re-attach, so the next read fetches
// directly unless a change event has filled it first.
extern "C" void phidget_attach_trampoline(void*, void* context) {
  if (context == nullptr) return;
  auto& cell = *static_cast<PhidgetCallbackBox*>(context)->cell;
  std::lock_guard lock(cell.mutex);
  cell.detached = false;
}

// Emptying the cell and setting the flag happen under one lock, so a read never sees a detached
// channel with its old temperature.
extern "C" void phidget_detach_trampoline(void*, void* context) {
  if (context == nullptr) return;
  auto& cell = *static_cast<PhidgetCallbackBox*>(context)->cell;
  std::lock_guard lock(cell.mutex);
  cell.latest.reset();
  cell.detached = true;
}

}  // namespace

void phidget_store_temperature(PhidgetReadingCell& cell, double temperature) {
  std::lock_guard lock(cell.mutex);
  cell.latest = temperature;
}

extern "C" void phidget_temperature_trampoline(void*, void* context, double temperature) {
  if (context == nullptr) return;
  phidget_store_temperature(*static_cast<PhidgetCallbackBox*>(context)->cell, temperature);
}

// Keeps only the pointer, so the function table must outlive the connector.
PhidgetConnector::PhidgetConnector(HardwareProfile profile, const platform::Phidget22Api* api)
    : profile_(std::move(profile)), api_(api) {}

PhidgetConnector::PhidgetConnector(HardwareProfile profile)
    : PhidgetConnector(std::move(profile), platform::phidget22_api()) {}

PhidgetConnector::~PhidgetConnector() { close_all(); }

ConnectorInfo PhidgetConnector::describe() const {
  ConnectorInfo info;
  for (const auto& channel : profile_.phidget.channels) info.channels.push_back(channel.channel_id);
  info.transport = "phidget";
  info.supports_discovery = true;
  info.available = api_ != nullptr;
  return info;
}

// Closes the handle if it is still open, deletes it, then frees the box. A null handle skips the
// library calls, which also makes a null api_ harmless here. discover() and a failed open pass no
// box because no handlers were set yet.
void PhidgetConnector::teardown(Handle& handle, std::unique_ptr<PhidgetCallbackBox> box) {
  if (handle != nullptr) {
    int open = 0;
    if (api_->Phidget_getIsOpen(handle, &open) == 0 && open != 0) api_->Phidget_close(handle);
    api_->PhidgetTemperatureSensor_delete(&handle);
    handle = nullptr;
  }
  // Only now can the library no longer call into the box.
  box.reset();
}

void PhidgetConnector::close_all() {
  for (auto& channel : channels_) teardown(channel.handle, std::move(channel.box));
  channels_.clear();
}

// Opens a sensor without setting a serial number, port or channel, so whichever one the library
// matches is reported: at most one device. A missing library or no attachment in time gives an
// empty list, not an error.
ConnectorResult<DeviceList> PhidgetConnector::discover() {
  if (api_ == nullptr) return DeviceList{};
  Handle handle = nullptr;
  api_->PhidgetTemperatureSensor_create(&handle);
  if (handle == nullptr) return DeviceList{};
  DeviceList devices;
  if (api_->Phidget_openWaitForAttachment(handle, kDiscoverAttachMs) == 0) {
    std::int32_t serial = 0;
    // An unreadable serial number becomes 0, and the device is still listed, as "phidget:0".
    if (api_->Phidget_getDeviceSerialNumber(handle, &serial) != 0) serial = 0;
    api_->Phidget_close(handle);
    discovery::DiscoveredDevice device;
    device.id = "phidget:" + std::to_string(serial);
    device.channel = discovery::DeviceChannel::phidget;
    device.confidence = discovery::DiscoveryConfidence::probable;
    device.display_name = "Phidget temperature interface (sn " + std::to_string(serial) + ")";
    device.fingerprint_id = "phidget_temperature";
    device.suggested_protocol = "phidget";
    device.raw.phidget_serial = serial;
    devices.push_back(std::move(device));
  }
  teardown(handle, nullptr);
  return devices;
}

ConnectorResult<void> PhidgetConnector::connect() {
  if (api_ == nullptr) {
    return ConnectorError{ConnectorErrorKind::missing_driver,
                          "phidget driver not available: " + platform::phidget22_load_error()};
  }
  close_all();
  if (profile_.phidget.channels.empty()) {
    return ConnectorError{ConnectorErrorKind::config, "no phidget channels configured"};
  }
  for (const auto& config : profile_.phidget.channels) {
    Handle handle = nullptr;
    api_->PhidgetTemperatureSensor_create(&handle);
    // The address must be set before the open, which uses it to pick the device. Serial number 0
    // and a negative hub port mean not configured and leave the library's own defaults.
    if (config.serial_number != 0 && handle != nullptr) api_->Phidget_setDeviceSerialNumber(handle, config.serial_number);
    if (handle != nullptr) {
      if (config.is_hub_port_device) {
        api_->Phidget_setIsHubPortDevice(handle, 1);
        if (config.hub_port >= 0) api_->Phidget_setHubPort(handle, config.hub_port);
      } else {
        if (config.hub_port >= 0) api_->Phidget_setHubPort(handle, config.hub_port);
        api_->Phidget_setChannel(handle, config.channel);
      }
    }
    // A failed create leaves no handle, which the open reports as a failure like any other.
    const int opened = handle != nullptr ? api_->Phidget_openWaitForAttachment(handle, kConnectAttachMs) : 28;
    if (opened != 0) {
      // The code is folded before the lookup, so an undocumented one such as 100 is described as
      // 28. "Unknown" remains when the library has no text.
      const char* text = nullptr;
      std::string description = "Unknown";
      if (api_->Phidget_getErrorDescription(phidget_return_code(opened), &text) == 0 && text != nullptr) {
        description = lossy_utf8(text);
      }
      teardown(handle, nullptr);
      return phidget_open_error(config.channel_id, description);
    }
    // Type and interval are set after the open because the library accepts them only on an
    // attached channel.
    api_->PhidgetTemperatureSensor_setThermocoupleType(handle, phidget_thermocouple_type(config.probe_type));
    api_->Phidget_setDataInterval(handle, phidget_data_interval_ms(config.data_interval_ms));
    // The open has already waited for the attachment, so the new cell rightly starts as not
    // detached. The box lives on the heap, so the pointer given to the handlers stays valid when
    // channels_ grows and moves its entries.
    auto box = std::make_unique<PhidgetCallbackBox>();
    box->cell = std::make_shared<PhidgetReadingCell>();
    api_->Phidget_setOnAttachHandler(handle, phidget_attach_trampoline, box.get());
    api_->Phidget_setOnDetachHandler(handle, phidget_detach_trampoline, box.get());
    api_->PhidgetTemperatureSensor_setOnTemperatureChangeHandler(handle, phidget_temperature_trampoline, box.get());
    channels_.push_back({handle, std::move(box), config.channel_id, config.channel_id});
  }
  return {};
}

void PhidgetConnector::disconnect() {
  if (api_ == nullptr) return;
  for (auto& channel : channels_) {
    if (channel.handle != nullptr) api_->Phidget_close(channel.handle);
  }
  close_all();
}

ConnectorResult<SampleBatch> PhidgetConnector::read(SteadyInstant) {
  // Every sample of one read shares this number, and it advances even when the read fails or finds
  // nothing.
  const std::uint64_t sequence = sequence_++;
  SampleBatch batch;
  for (auto& channel : channels_) {
    auto& cell = *channel.box->cell;
    std::optional<double> temperature;
    {
      std::lock_guard lock(cell.mutex);
      // One detached channel fails the whole read, and samples gathered from earlier channels are
      // dropped with it.
      if (cell.detached) {
        // The board is gone: its last temperature is no reading any more.
        return ConnectorError{ConnectorErrorKind::disconnected, "Phidget channel " + channel.channel_id + " detached"};
      }
      // The value is copied, not removed: with no change event since, the next read reports the
      // same temperature again.
      temperature = cell.latest;
      // No change event has filled the cell yet, so the library is asked directly. The fetched
      // value is not stored in the cell.
      if (!temperature) {
        double fetched = 0.0;
        if (api_->PhidgetTemperatureSensor_getTemperature(channel.handle, &fetched) == 0) temperature = fetched;
      }
    }
    // A channel without a value is left out, so the batch can be shorter than the channel list, or
    // empty.
    if (!temperature) continue;
    batch.push_back(new_hardware_sample("phidget", "phidget", profile_.id, channel.channel_id, channel.channel_name,
                                        *temperature, SampleQuality::ok, sequence));
  }
  return batch;
}

}  // namespace quillmor::hardware::connectors
