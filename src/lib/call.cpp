/*
 * Writes answers as JSON text and lets the first one through to the sink.
 */
#include "lib/call.hpp"

namespace quillmor {

void Responder::ok(const Value& value) const { send(true, value.dump()); }
void Responder::ok(const Json& value) const { send(true, value.dump()); }
void Responder::err(const std::string& text) const { send(false, Value(text).dump()); }

void Responder::send(bool ok, std::string json_text) const {
  // The exchange tests and claims in one step, so two threads cannot both answer.
  if (!state_ || state_->answered.exchange(true)) return;
  state_->sink(ok, std::move(json_text));
}

}  // namespace quillmor
