/*
 * Checks that date_text writes the six numbers of a timestamp without zero padding, so that month
 * 9 stays "9" and midnight comes out as "0:0 0'".
 */
#include "backup/date_text.h"

#include <gtest/gtest.h>

namespace ruvex {
namespace {

TEST(DateText, WritesNumbersWithoutLeadingZeros)
{
    struct Case {
        timestamp time;
        const char* tekst;
    };
    const Case cases[] = {
        {{2018, 9, 5, 7, 3, 9}, "2018-9-5 7:3 9'"},
        {{2024, 12, 31, 23, 59, 58}, "2024-12-31 23:59 58'"},
        {{2020, 1, 1, 0, 0, 0}, "2020-1-1 0:0 0'"},
        {{2021, 10, 10, 10, 10, 10}, "2021-10-10 10:10 10'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(date_text(c.time), c.tekst);
}

} // namespace
} // namespace ruvex
