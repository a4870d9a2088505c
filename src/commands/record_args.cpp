/*
 * Reads one record, or an array of them, from a call's arguments against a given shape, and turns
 * whatever the record reader refuses into an argument error.
 */
#include "commands/record_args.hpp"

#include "lib/args.hpp"

namespace quillmor::commands {

records::RecordValues record_arg(const Call& call, std::string_view key, const records::RecordShape& shape) {
  auto it = call.args.find(key);
  // `missing` and `invalid` must not return, since the iterator and the result are dereferenced
  // right after them.
  if (it == call.args.end()) args_detail::missing(call, key);
  auto record = records::read_record(shape, *it);
  if (!record) args_detail::invalid(call, key, record.error().display());
  return std::move(*record);
}

std::vector<records::RecordValues> records_arg(const Call& call, std::string_view key,
                                               const records::RecordShape& shape) {
  auto array = arg<JsonArray>(call, key);
  auto rows = records::read_records(shape, array.value);
  if (!rows) args_detail::invalid(call, key, rows.error().display());
  return std::move(*rows);
}

}  // namespace quillmor::commands
