#pragma once

#include <optional>
#include <string>

#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor::records {

// A record document (a mirror row's `data`, a patch): parsed only when it is a JSON object nested
// no deeper than kMaxJsonDepth; a key named twice keeps its last value. The error says which.
Result<Json> parse_object(const std::string& text);

// The document as compact text with its keys in ascending byte order; integers stay integers and
// other numbers take their shortest round-trip form.
Result<std::string> dump_document(const Json& document);

// Puts every key of the patch into the document, replacing whole values (null stores null).
void merge_shallow(Json& document, const Json& patch);

// The grams on hand of a lot document: `weight_balance` as a JSON number, or as text that holds
// exactly one finite number (older records keep it that way); anything else counts as 0.
double weight_balance(const Json& lot);

// A computed weight written back as a floating-point JSON number (1500 -> 1500.0), null when not finite.
Json weight_json(double grams);

// A whole weight as a JSON integer, any other as a double: the ledger's "weight" form.
Json ledger_weight_json(double grams);

}  // namespace quillmor::records
