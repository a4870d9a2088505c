#include "platform/phidget22_library.hpp"

#include <dlfcn.h>

#include <mutex>

namespace quillmor::platform {
namespace {

struct LoadedLibrary {
  Phidget22Api api;
  bool complete = false;
  std::string error;
};

template <class F>
bool bind(void* library, const char* name, F& slot, std::string& error) {
  slot = reinterpret_cast<F>(dlsym(library, name));
  if (slot == nullptr && error.empty()) error = std::string("missing ") + name;
  return slot != nullptr;
}

LoadedLibrary load() {
  LoadedLibrary loaded;
  void* library = dlopen(kPhidget22Library, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    loaded.error = why ? why : "cannot load " + std::string(kPhidget22Library);
    return loaded;
  }
  auto& api = loaded.api;
  std::string& error = loaded.error;
  bool ok = true;
#define QUILLMOR_BIND(name) ok = bind(library, #name, api.name, error) && ok
  QUILLMOR_BIND(PhidgetTemperatureSensor_create);
  QUILLMOR_BIND(PhidgetTemperatureSensor_delete);
  QUILLMOR_BIND(Phidget_setDeviceSerialNumber);
  QUILLMOR_BIND(Phidget_setIsHubPortDevice);
  QUILLMOR_BIND(Phidget_setHubPort);
  QUILLMOR_BIND(Phidget_setChannel);
  QUILLMOR_BIND(Phidget_openWaitForAttachment);
  QUILLMOR_BIND(PhidgetTemperatureSensor_setThermocoupleType);
  QUILLMOR_BIND(Phidget_setDataInterval);
  QUILLMOR_BIND(PhidgetTemperatureSensor_setOnTemperatureChangeHandler);
  QUILLMOR_BIND(PhidgetTemperatureSensor_getTemperature);
  QUILLMOR_BIND(Phidget_getDeviceSerialNumber);
  QUILLMOR_BIND(Phidget_getErrorDescription);
  QUILLMOR_BIND(Phidget_getIsOpen);
  QUILLMOR_BIND(Phidget_close);
  QUILLMOR_BIND(Phidget_setOnAttachHandler);
  QUILLMOR_BIND(Phidget_setOnDetachHandler);
#undef QUILLMOR_BIND
  // The library stays loaded even when incomplete: unloading code that may have started threads
  // is never safe, and the table is simply not used.
  loaded.complete = ok;
  return loaded;
}

const LoadedLibrary& loaded_library() {
  static const LoadedLibrary library = load();
  return library;
}

}  // namespace

const Phidget22Api* phidget22_api() {
  const auto& library = loaded_library();
  return library.complete ? &library.api : nullptr;
}

std::string phidget22_load_error() { return loaded_library().error; }

}  // namespace quillmor::platform
