/*
 * Joins the six numbers of a timestamp in index order; std::to_string adds no padding.
 */
#include "backup/date_text.h"

namespace ruvex {

std::string date_text(const timestamp& time)
{
    return std::to_string(time[0]) + "-" + std::to_string(time[1]) + "-" + std::to_string(time[2]) + " " +
           std::to_string(time[3]) + ":" + std::to_string(time[4]) + " " + std::to_string(time[5]) + "'";
}

} // namespace ruvex
