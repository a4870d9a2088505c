#pragma once

#include <initializer_list>
#include <string_view>

// Libraries that only a few features use (the HTTP client, the MQTT client) are opened the first
// time one of their functions is called instead of when the program starts, so a start that never
// uses them does not pay for loading them and everything they depend on. The program declares
// each function it uses from such a library itself (hidden, so nothing else loaded later binds
// to it) and forwards the call to the library's own.
namespace quillmor {

// Where a looked-up function's address goes.
struct LibraryFunction {
  const char* name;
  void** slot;
};

// Opens the library (`file` is its versioned name, "libcurl.so.4") and fills every slot. False,
// with an error logged naming the library and the reason, when it cannot be opened or lacks a
// function: the features that need it then fail on their own terms, and the rest of the program
// runs on.
bool open_library_functions(const char* file, std::initializer_list<LibraryFunction> functions);

// A function pointer's slot for open_library_functions.
template <typename Function>
void** function_slot(Function*& pointer) {
  return reinterpret_cast<void**>(&pointer);
}

}  // namespace quillmor

// For the forwarding definitions: visible inside the program only.
#define QUILLMOR_FORWARDER extern "C" __attribute__((visibility("hidden")))
