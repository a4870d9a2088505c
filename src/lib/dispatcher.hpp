#pragma once

#include "lib/call.hpp"

namespace quillmor {

// Routes one call by its exact name. Returns false, without answering, when no command has that
// name (the shell answers "not found"); otherwise the call is answered exactly once, at once for
// a synchronous command or when its task ends for an asynchronous or long-answer one.
bool invoke_dispatch(Call call);

// The entry the shell registers; passes the call on unchanged.
bool invoke_handler_shim(Call call);

// The shell's answer for a name that no command has.
std::string command_not_found_text(const std::string& name);

}  // namespace quillmor
