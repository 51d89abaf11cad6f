#pragma once

#include "backup/records.h"

#include <string>

namespace ruvex {

// The date column of the backup table: year-month-day hour:minute second',
// every number without leading zeros, e.g. 2018-9-5 7:3 9'.
std::string date_text(const timestamp& time);

} // namespace ruvex
