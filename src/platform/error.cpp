/*
 * Builds the one-line what() text from the known parts of the place.
 */
#include "platform/error.h"

namespace ruvex {

// The base class is initialised first, so format reads place before the move.
Error::Error(error_place place, const std::string& reason)
    : std::runtime_error(format(place, reason)), place_(std::move(place)), reason_(reason)
{
}

std::string Error::format(const error_place& place, const std::string& reason)
{
    std::string where = place.entry.value_or("");
    if (place.member)
        where += (where.empty() ? "" : ": ") + *place.member;
    if (place.line)
        where += ":" + std::to_string(*place.line);
    return where.empty() ? reason : where + ": " + reason;
}

} // namespace ruvex
