/*
 * Checks how the text of a robtarget value becomes a flat list of components and how the named
 * fields are filled from that list. The static tabala_koordynat does the splitting and reading,
 * the ABB_robtarget constructor adds the demand for seventeen components, and spot_target wraps
 * both so that a failure also tells where the spot stands. The error messages are compared word
 * for word, so a change of wording in the parser shows up here.
 */
#include "backup/abb_robtarget.h"
#include "error_text.h"
#include "platform/error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruvex {
namespace {

// A component holds either a number or this text, which is why the expected lists below can mix
// doubles with the marker.
const std::string marker = marker_9e09;

TEST(ABBRobtarget, NamesTheSeventeenComponentsOfTheWorkedExample)
{
    const ABB_robtarget r("[[2749.04,-525.98,1126],[0.605087,-0.346796,-0.637316,0.327767],[-1,-1,-1,1],"
                          "[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]]");
    const std::vector<robtarget_component> expected = {2749.04,  -525.98, 1126.0, 0.605087, -0.346796, -0.637316,
                                                       0.327767, -1.0,    -1.0,   -1.0,     1.0,       marker,
                                                       marker,   marker,  marker, marker,   marker};
    EXPECT_EQ(r._tabala_koordynat, expected);
    // The order here is the order in the text: position, quaternion, configuration, external axes.
    // Two fields swapped in the constructor would leave the list right and fail here.
    const std::vector<robtarget_component> named = {r._x,     r._y,     r._z,     r._q1,    r._q2,   r._q3,
                                                    r._q4,    r._cf1,   r._cf4,   r._cf6,   r._cfx,  r._eax_a,
                                                    r._eax_b, r._eax_c, r._eax_d, r._eax_e, r._eax_f};
    EXPECT_EQ(named, expected);
}

TEST(ABBRobtarget, KeepsComponentsBeyondTheSeventeenthInTheListOnly)
{
    // The groups are 3, 4, 4 and 6 long, and 18 and 19 stand outside the brackets. They still
    // count as components 18 and 19, so brackets do not bound the list. The leading blank does no
    // harm either.
    const ABB_robtarget r(" [[1,2,3],[4,5,6,7],[8,9,10,11],[12,13,14,15,16,17]],18,19");
    ASSERT_EQ(r._tabala_koordynat.size(), 19u);
    EXPECT_EQ(r._tabala_koordynat[18], robtarget_component(19.0));
    EXPECT_EQ(r._eax_f, robtarget_component(17.0));
}

TEST(TabalaKoordynat, ReadsEachPieceAsANumberOrTheMarker)
{
    // The spelling decides, not the value: 9E+09 gives the marker in either case of the E and with
    // blanks or brackets around it, while 9E9, 9.0E+09 and 9e+9 are the plain number 9e9.
    const std::pair<const char*, robtarget_component> cases[] = {
        {"9E+09", marker}, {" 9e+09 ", marker}, {"[9E+09]", marker}, {"9E9", 9e9},
        {"9.0E+09", 9e9},  {"9e+9", 9e9},       {"+1.5", 1.5},       {"-.5", -0.5},
        {"5.", 5.0},       {" 1126 ", 1126.0},  {"-1e-3", -0.001},   {"[[0]]", 0.0},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ABB_robtarget::tabala_koordynat(text), std::vector<robtarget_component>{expected});
    }
}

TEST(TabalaKoordynat, PieceThatIsNoNumberIsAnError)
{
    // An empty piece is an error, so the empty text, which is one empty piece, fails too. The
    // words inf and nan and hexadecimal are refused although strtod would take them, and 1e999 has
    // a message of its own because it is a number too large for a double.
    const std::pair<const char*, const char*> cases[] = {
        {"[[1,abc,3]]", "robtarget component \"abc\" is not a number"},
        {"1,,2", "robtarget component \"\" is not a number"},
        {"", "robtarget component \"\" is not a number"},
        {"inf", "robtarget component \"inf\" is not a number"},
        {"nan", "robtarget component \"nan\" is not a number"},
        {"0x10", "robtarget component \"0x10\" is not a number"},
        {"1 2", "robtarget component \"1 2\" is not a number"},
        {"1e", "robtarget component \"1e\" is not a number"},
        {"9E+09x", "robtarget component \"9E+09x\" is not a number"},
        {"1e999", "robtarget component \"1e999\" is out of range"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(test::error_text<Error>([&] { ABB_robtarget::tabala_koordynat(text); }), message);
    }
}

TEST(ABBRobtarget, FewerThanSeventeenComponentsIsAnError)
{
    EXPECT_EQ(test::error_text<Error>([] { ABB_robtarget("[[1,2,3],[1,0,0,0]]"); }),
              "robtarget value \"[[1,2,3],[1,0,0,0]]\" has 7 components, not 17");
}

rekord_spotu spot_with(optional_text value)
{
    rekord_spotu s;
    s.nazwa_robota = "R1";
    s.line = 40;
    s.spot_name = "spt117_A";
    s.value = std::move(value);
    return s;
}

TEST(SpotTarget, NamesBackupMemberLineAndSpotOnFailure)
{
    const std::string member = "RAPID/TASK1/PROGMOD/Main.mod";
    // The last case has three components and also a piece that is no number. The message names the
    // piece, so the pieces are read before they are counted.
    const std::pair<optional_text, std::string> cases[] = {
        {std::nullopt, "R1.zip: RAPID/TASK1/PROGMOD/Main.mod:40: spot \"spt117_A\": target has no robtarget value "
                       "in the program modules"},
        {"[[1,2,3]]", "R1.zip: RAPID/TASK1/PROGMOD/Main.mod:40: spot \"spt117_A\": robtarget value \"[[1,2,3]]\" has "
                      "3 components, not 17"},
        {"[[1,2,x]]", "R1.zip: RAPID/TASK1/PROGMOD/Main.mod:40: spot \"spt117_A\": robtarget component \"x\" is not "
                      "a number"},
    };
    for (const auto& [value, message] : cases) {
        SCOPED_TRACE(message);
        EXPECT_EQ(test::error_text<Error>([&] { spot_target("R1.zip", member, spot_with(value)); }), message);
    }
    const ABB_robtarget r =
        spot_target("R1.zip", member, spot_with("[[1,2,3],[1,0,0,0],[0,0,0,0],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]]"));
    EXPECT_EQ(r._z, robtarget_component(3.0));
}

} // namespace
} // namespace ruvex
