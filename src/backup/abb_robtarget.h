#pragma once

#include "backup/records.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ruvex {

// A robtarget component: a number, or the marker text "9E+09" of an unused
// external axis.
using skladowa_robtargetu = std::variant<double, std::string>;

inline constexpr const char* znacznik_9e09 = "9E+09";

// A robtarget value text taken apart into its components.
class ABB_robtarget {
public:
    // Throws an Error without a place when a component is neither a number nor the marker, or
    // when there are fewer than 17 components.
    explicit ABB_robtarget(std::string_view string_z_koordynatami);

    // Every component in text order: "[" and "]" removed, split at ",".
    static std::vector<skladowa_robtargetu> tabala_koordynat(std::string_view string_wejsciowy);

    std::vector<skladowa_robtargetu> _tabala_koordynat;
    skladowa_robtargetu _x, _y, _z;
    skladowa_robtargetu _q1, _q2, _q3, _q4;
    skladowa_robtargetu _cf1, _cf4, _cf6, _cfx;
    skladowa_robtargetu _eax_a, _eax_b, _eax_c, _eax_d, _eax_e, _eax_f;
};

// The target value of `spot`, found in member `plik` of backup `wpis`, as an
// ABB_robtarget. Throws Error "<wpis>: <plik>:<line>: spot "<name>": ..." when
// the target has no value or the value does not parse.
ABB_robtarget robtarget_spotu(const std::string& wpis, const std::string& plik, const rekord_spotu& spot);

} // namespace ruvex
