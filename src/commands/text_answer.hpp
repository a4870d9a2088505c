#pragma once

#include <string>
#include <utility>

#include "lib/call.hpp"
#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor::commands {

// Answers a call with JSON text a records function wrote directly; a failure goes back to the
// dispatcher, which answers it like any other.
inline Result<Value> answer_with_text(Call& call, Result<std::string> text) {
  if (!text) return text.error();
  call.answer_later().ok_text(std::move(text.value()));
  return Value(nullptr);
}

}  // namespace quillmor::commands
