/*
 * Fills a HardwareProfile from a JSON value that has already been parsed, walking the value and
 * the record schema side by side. The read overload is picked by the C++ type of the destination;
 * records and lists call read again for what they hold. Field tables come from schema, wording and
 * number rules from read_rules, so the code here mainly matches JSON kinds to C++ types. The first
 * mismatch throws, hardware_profile_from_value turns that into an Error, and profile_arg turns the
 * Error into the bridge's argument error.
 */
#include "hardware/profile/profile_args.hpp"

#include <bitset>
#include <string>

#include "hardware/profile/profile_read_rules.hpp"
#include "hardware/profile/profile_schema.hpp"
#include "lib/args.hpp"

namespace quillmor::hardware {
namespace {

using read_rules::Number;

// The first failure ends the read; it unwinds to hardware_profile_from_value and becomes its error.
struct ValueReadFailure {
  std::string message;
};

// Being noreturn, it lets callers carry on as if their check held, for instance by dereferencing a
// number right after testing it.
[[noreturn]] void fail(std::string message) { throw ValueReadFailure{std::move(message)}; }

// Sorts a JSON number into unsigned, negative or floating; empty means the value is no number.
std::optional<Number> number_of(const Json& v) {
  Number n;
  switch (v.type()) {
    case Json::value_t::number_unsigned:
      n.kind = Number::Kind::unsigned_int;
      n.u = v.get<std::uint64_t>();
      return n;
    case Json::value_t::number_integer: {
      const auto i = v.get<std::int64_t>();
      // A signed storage type does not imply a negative value: 5 stored as int64 must give the
      // same Number as 5 stored as uint64.
      if (i >= 0) {
        n.kind = Number::Kind::unsigned_int;
        n.u = static_cast<std::uint64_t>(i);
      } else {
        n.kind = Number::Kind::negative_int;
        n.i = i;
      }
      return n;
    }
    case Json::value_t::number_float:
      n.kind = Number::Kind::floating;
      n.f = v.get<double>();
      return n;
    default: return std::nullopt;
  }
}

std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return std::string(read_rules::kNull);
    case Json::value_t::boolean: return read_rules::describe_bool(v.get<bool>());
    case Json::value_t::string: return read_rules::describe_string(v.get_ref<const std::string&>());
    case Json::value_t::array: return std::string(read_rules::kSequence);
    case Json::value_t::object: return std::string(read_rules::kMap);
    default: break;
  }
  if (auto n = number_of(v)) return read_rules::describe_number(*n);
  // Reached only by kinds that are neither listed above nor numbers, such as the library's binary
  // values.
  return "value";
}

class ValueReader {
 public:
  void read(const Json& v, std::string& out) {
    if (!v.is_string()) fail(read_rules::invalid_type(describe(v), "a string"));
    out = v.get_ref<const std::string&>();
  }

  void read(const Json& v, bool& out) {
    if (!v.is_boolean()) fail(read_rules::invalid_type(describe(v), "a boolean"));
    out = v.get<bool>();
  }

  template <schema::IsInteger T>
  void read(const Json& v, T& out) {
    auto n = number_of(v);
    if (!n) fail(read_rules::invalid_type(describe(v), schema::IntegerName<T>::value));
    // An engaged result is the failure message; an empty one means the number was accepted into
    // out.
    if (auto message = read_rules::integer_value(*n, out)) fail(std::move(*message));
  }

  void read(const Json& v, double& out) {
    // Every number kind is accepted, so 15 is as good as 15.0 for a floating field.
    auto n = number_of(v);
    if (!n) fail(read_rules::invalid_type(describe(v), "f64"));
    out = read_rules::double_value(*n);
  }

  // An enumeration: its string, or an object whose one key is the string and whose value is null.
  template <ProfileEnum E>
  void read(const Json& v, E& out) {
    if (v.is_string()) {
      if (auto message = read_rules::enum_value(v.get_ref<const std::string&>(), out)) fail(std::move(*message));
      return;
    }
    if (!v.is_object()) fail(read_rules::invalid_type(describe(v), "string or map"));
    if (v.size() != 1) fail(read_rules::invalid_value(read_rules::kMap, "map with a single key"));
    const auto member = v.items().begin();
    // The name is checked before its value, so an unknown name is reported even when the value is
    // not null either.
    if (auto message = read_rules::enum_value(member.key(), out)) fail(std::move(*message));
    if (!member.value().is_null()) fail(read_rules::invalid_type(describe(member.value()), "unit"));
  }

  void read(const Json& v, std::optional<ChannelMetric>& out) {
    if (v.is_null()) {
      out.reset();
      return;
    }
    ChannelMetric metric{};
    read(v, metric);
    out = metric;
  }

  template <class T>
  void read(const Json& v, std::vector<T>& out) {
    if (!v.is_array()) fail(read_rules::invalid_type(describe(v), "a sequence"));
    // The list replaces what the destination held; without the clear, elements would be added to
    // existing ones.
    out.clear();
    out.reserve(v.size());
    for (const auto& element : v) {
      // The element is built in place first, so fields that its JSON may omit keep their member
      // initialisers.
      out.emplace_back();
      read(element, out.back());
    }
  }

  template <schema::IsRecord R>
  void read(const Json& v, R& out) {
    if (v.is_object()) {
      read_object(v, out);
    } else if (v.is_array()) {
      read_array(v, out);
    } else {
      fail(read_rules::invalid_type(describe(v), "struct " + std::string(schema::Record<R>::name)));
    }
  }

 private:
  // Members come in ascending byte order of their keys (the parsed value keeps them so); the
  // first failing member decides the message, and missing fields are looked for only afterwards.
  template <class R>
  void read_object(const Json& v, R& out) {
    std::bitset<schema::field_count<R>> seen;
    for (const auto& [key, member] : v.items()) {
      const int index = schema::field_index<R>(key);
      // Unknown keys are skipped without looking at their values.
      if (index < 0) continue;
      seen.set(static_cast<std::size_t>(index));
      // The field's member pointer has the field's own type, which selects the read overload and
      // so drives the recursion.
      schema::with_field<R>(static_cast<std::size_t>(index), [&](const auto& f) { read(member, out.*f.member); });
    }
    if constexpr (!schema::Record<R>::with_defaults) {
      schema::for_each_field<R>([&](const auto& f, std::size_t i) {
        using T = typename std::decay_t<decltype(f)>::type;
        // An absent optional field stays as it was; any other absent field is an error in a record
        // without defaults.
        if (!seen.test(i) && !schema::IsOptional<T>::value) fail(read_rules::missing_field(f.key));
      });
    }
  }

  template <class R>
  void read_array(const Json& v, R& out) {
    const std::size_t length = v.size();
    schema::for_each_field<R>([&](const auto& f, std::size_t i) {
      if (i < length) {
        read(v[i], out.*f.member);
      } else if constexpr (!schema::Record<R>::with_defaults) {
        // The first position without an element equals the array's length: two elements for a
        // four-field record fail at i = 2.
        fail(read_rules::invalid_length(i, schema::length_expectation<R>()));
      }
    });
    // Tested last, so a bad element among the known fields is reported before surplus ones.
    if (length > schema::field_count<R>) fail(read_rules::invalid_length(length, "fewer elements in array"));
  }
};

}  // namespace

Result<HardwareProfile> hardware_profile_from_value(const Json& value) {
  // Starting from the defaults is what gives absent keys their values, as the reader leaves those
  // fields untouched.
  HardwareProfile profile = default_hardware_profile();
  try {
    ValueReader{}.read(value, profile);
  } catch (ValueReadFailure& failure) {
    return Error(std::move(failure.message), "invalid_profile");
  }
  return profile;
}

HardwareProfile profile_arg(const Call& call, std::string_view key) {
  auto it = call.args.find(key);
  // Neither args_detail call may return, because the lines after them dereference the iterator and
  // the result.
  if (it == call.args.end()) args_detail::missing(call, key);
  auto profile = hardware_profile_from_value(*it);
  if (!profile) args_detail::invalid(call, key, profile.error().display());
  return std::move(profile).value();
}

}  // namespace quillmor::hardware
