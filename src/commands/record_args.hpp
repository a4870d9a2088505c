#pragma once

#include <string_view>
#include <vector>

#include "lib/call.hpp"
#include "records/record_reader.hpp"

namespace quillmor::commands {

// Argument readers: the record (or the array of records) under `key`; a value the reader refuses
// ends the call with the bridge's argument error carrying the reader's message.
records::RecordValues record_arg(const Call& call, std::string_view key, const records::RecordShape& shape);
std::vector<records::RecordValues> records_arg(const Call& call, std::string_view key,
                                               const records::RecordShape& shape);

}  // namespace quillmor::commands
