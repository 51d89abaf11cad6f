#pragma once

#include "backup/records.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ruvex {

// A robtarget component: a number, or the marker text "9E+09" of an unused
// external axis.
using robtarget_component = std::variant<double, std::string>;

inline constexpr const char* marker_9e09 = "9E+09";

// A robtarget value text taken apart into its components.
class ABB_robtarget {
public:
    // Throws an Error without a place when a component is neither a number nor the marker, or
    // when there are fewer than 17 components.
    explicit ABB_robtarget(std::string_view string_z_koordynatami);

    // Every component in text order: "[" and "]" removed, split at ",".
    static std::vector<robtarget_component> tabala_koordynat(std::string_view string_wejsciowy);

    std::vector<robtarget_component> _tabala_koordynat;
    robtarget_component _x, _y, _z;
    robtarget_component _q1, _q2, _q3, _q4;
    robtarget_component _cf1, _cf4, _cf6, _cfx;
    robtarget_component _eax_a, _eax_b, _eax_c, _eax_d, _eax_e, _eax_f;
};

// The target value of `spot`, found in member `plik` of backup `entry`, as an
// ABB_robtarget. Throws Error "<entry>: <plik>:<line>: spot "<name>": ..." when
// the target has no value or the value does not parse.
ABB_robtarget spot_target(const std::string& entry, const std::string& plik, const rekord_spotu& spot);

} // namespace ruvex
