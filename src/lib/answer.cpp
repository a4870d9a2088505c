/*
 * Turns a command's outcome, or the exception it threw, into one reply on its responder, logging
 * faults that are not argument errors.
 */
#include "lib/answer.hpp"

#include <exception>

#include "lib/args.hpp"
#include "lib/logging.hpp"
#include "lib/storage_cause.hpp"

namespace quillmor {

void answer(const Responder& responder, const Result<Value>& result) {
  if (result) {
    responder.ok(result.value());
  } else {
    responder.err(answer_text(result.error()));
  }
}

void answer_current_exception(const Responder& responder, const std::string& command) {
  try {
    // Rethrows the exception in flight so its type can be matched here; with none in flight, this
    // statement ends the program.
    throw;
  } catch (const ArgumentError& e) {
    responder.err(e.what());
  } catch (const std::exception& e) {
    log::error(log::kLib, "command failed unexpectedly", {{"command", command}, {"error", e.what()}});
    responder.err("command " + command + " failed: " + e.what());
  } catch (...) {
    log::error(log::kLib, "command failed unexpectedly", {{"command", command}});
    responder.err("command " + command + " failed");
  }
}

}  // namespace quillmor
