/*
 * Turns a profile into a JSON tree by recursion: a record walks its schema fields, and each
 * member's type selects the build overload. The builder is a template over the JSON type, so both
 * public functions share one set of encodings. hardware_profile_to_value builds from the copy
 * without secrets, hardware_profile_result from the profile as given.
 */
#include "hardware/profile/profile_value.hpp"

#include <cmath>

#include "hardware/profile/profile_schema.hpp"
#include "hardware/profile/profile_secrets.hpp"

namespace quillmor::hardware {
namespace {

// Builds either kind of JSON value (sorted or ordered objects) member by member.
template <class J>
struct TreeBuilder {
  static J build(const std::string& s) { return J(s); }
  static J build(bool b) { return J(b); }
  template <schema::IsInteger T>
  static J build(T n) {
    return J(n);
  }
  // JSON has no notation for NaN or infinity, so such a number becomes null.
  static J build(double d) { return std::isfinite(d) ? J(d) : J(nullptr); }
  template <ProfileEnum E>
  static J build(E value) {
    return J(std::string(enum_name(value)));
  }
  // An unset metric becomes null, which keeps its key in the object.
  static J build(const std::optional<ChannelMetric>& metric) {
    return metric ? build(*metric) : J(nullptr);
  }
  template <class T>
  static J build(const std::vector<T>& list) {
    J array = J::array();
    for (const auto& element : list) array.push_back(build(element));
    return array;
  }
  template <schema::IsRecord R>
  static J build(const R& record) {
    J object = J::object();
    schema::for_each_field<R>(
        [&](const auto& f, std::size_t) { object[std::string(f.key)] = build(record.*f.member); });
    return object;
  }
};

}  // namespace

Json hardware_profile_to_value(const HardwareProfile& profile) {
  return TreeBuilder<Json>::build(without_secrets(profile));
}

Value hardware_profile_result(const HardwareProfile& profile) { return TreeBuilder<Value>::build(profile); }

}  // namespace quillmor::hardware
