#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "lib/app.hpp"
#include "lib/call.hpp"

namespace quillmor {

// An argument that cannot be decoded ends the call before the command's work starts; the
// dispatcher answers it with this text.
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace args_detail {
[[noreturn]] void missing(const Call& call, std::string_view key);
[[noreturn]] void invalid(const Call& call, std::string_view key, const std::string& message);
[[noreturn]] void not_managed(const Call& call, std::string_view key);
std::string describe(const Json& value);

template <class T>
struct Decoder;

template <>
struct Decoder<std::string> {
  static constexpr const char* expected = "a string";
  static std::optional<std::string> decode(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    return v.get<std::string>();
  }
};
template <>
struct Decoder<bool> {
  static constexpr const char* expected = "a boolean";
  static std::optional<bool> decode(const Json& v) {
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
  }
};
template <>
struct Decoder<double> {
  static constexpr const char* expected = "f64";
  static std::optional<double> decode(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    return v.get<double>();
  }
};
template <>
struct Decoder<std::int64_t> {
  static constexpr const char* expected = "i64";
  static std::optional<std::int64_t> decode(const Json& v) {
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    if (v.is_number_unsigned() && v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
      return static_cast<std::int64_t>(v.get<std::uint64_t>());
    }
    return std::nullopt;
  }
};
template <>
struct Decoder<std::uint64_t> {
  static constexpr const char* expected = "u64";
  static std::optional<std::uint64_t> decode(const Json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
    return std::nullopt;
  }
};
template <>
struct Decoder<std::uint16_t> {
  static constexpr const char* expected = "u16";
  static std::optional<std::uint16_t> decode(const Json& v) {
    auto wide = Decoder<std::uint64_t>::decode(v);
    if (!wide || *wide > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(*wide);
  }
};
template <>
struct Decoder<Json> {
  static constexpr const char* expected = "a JSON value";
  static std::optional<Json> decode(const Json& v) { return v; }
};
}  // namespace args_detail

// A JSON object argument.
struct JsonObject {
  Json value;
};
// A JSON array argument.
struct JsonArray {
  Json value;
};

namespace args_detail {
template <>
struct Decoder<JsonObject> {
  static constexpr const char* expected = "a map";
  static std::optional<JsonObject> decode(const Json& v) {
    if (!v.is_object()) return std::nullopt;
    return JsonObject{v};
  }
};
template <>
struct Decoder<JsonArray> {
  static constexpr const char* expected = "a sequence";
  static std::optional<JsonArray> decode(const Json& v) {
    if (!v.is_array()) return std::nullopt;
    return JsonArray{v};
  }
};
}  // namespace args_detail

// A required argument; a missing key or a value of the wrong type ends the call.
template <class T>
T arg(const Call& call, std::string_view key) {
  auto it = call.args.find(key);
  if (it == call.args.end()) args_detail::missing(call, key);
  auto decoded = args_detail::Decoder<T>::decode(*it);
  if (!decoded) {
    args_detail::invalid(call, key,
                         "invalid type: " + args_detail::describe(*it) + ", expected " +
                             args_detail::Decoder<T>::expected);
  }
  return std::move(*decoded);
}

// An optional argument: absent or null decodes as not given.
template <class T>
std::optional<T> optional_arg(const Call& call, std::string_view key) {
  auto it = call.args.find(key);
  if (it == call.args.end() || it->is_null()) return std::nullopt;
  return arg<T>(call, key);
}

// A required argument whose JSON null is a value of its own (text or null).
template <class T>
std::optional<T> nullable_arg(const Call& call, std::string_view key) {
  auto it = call.args.find(key);
  if (it == call.args.end()) args_detail::missing(call, key);
  if (it->is_null()) return std::nullopt;
  return arg<T>(call, key);
}

// A shared state under one of the reserved keys; whatever the page sent under that key is ignored.
template <class T>
std::shared_ptr<T> state_arg(const Call& call, std::string_view key) {
  auto state = call.app ? call.app->states.get<T>() : nullptr;
  if (!state) args_detail::not_managed(call, key);
  return state;
}

}  // namespace quillmor
