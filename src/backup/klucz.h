#pragma once

// The line classifier: the kind of a program line and its payload, as a view
// into the line. ABB_backup::klucz gives the same with an owned payload.

#include "backup/records.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvex {

// Kind of a classified program line; no kind is std::nullopt.
enum class line_kind { comment, module, endmodule, proc, endproc, data, coll, spot };

// The classifier's result: a kind and a payload (name or line, or no value).
struct linia_zkluczowana {
    std::optional<line_kind> kind;
    optional_text payload;

    bool operator==(const linia_zkluczowana&) const = default;
};

// Result of antykolizja_info for a collision instruction: "req" or "clr" and
// the zone numbers in the order read. A line that is no such instruction gives
// std::nullopt.
struct collision_instruction {
    std::string kind;
    std::vector<int> zones;

    bool operator==(const collision_instruction&) const = default;
};

// The classifier's result with the payload as a view into the line.
struct keyed_view {
    std::optional<line_kind> kind;
    std::string_view payload;
    bool has_payload = false;
};

keyed_view classify_view(std::string_view line);
linia_zkluczowana to_keyed_line(const keyed_view& klucz);

// Follows a routine header whose parameter list runs over several lines
//     PROC pWeld(
//         VAR robtarget arcStart,
//         VAR robtarget trans)
// so that its parameters are not taken for declarations.
class parameter_list {
public:
    // Whether `line`, classified as `view`, stands in such a list (its
    // closing line included). Called for every line of a member in order.
    bool holds(const keyed_view& view, std::string_view line);

private:
    int open_ = 0; // parentheses still open
};

} // namespace ruvex
