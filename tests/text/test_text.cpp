/*
 * Checks the text helpers with GoogleTest: UTF-8 decoding and splitting, byte classification,
 * ASCII case handling, XML element text, line walking and marker substitution. The tests share no
 * state, so they can run in any order. Where many inputs follow one rule, a local table holds
 * input and expected result, and a scoped trace names the failing row. Byte strings are written
 * with hex escapes, so the expected offsets count bytes, not characters.
 */
#include "text/text.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <optional>
#include <string>
#include <vector>

namespace ruvex {
namespace {

TEST(Utf8, DecodesOneCodePointOrRefusesTheSequence)
{
    struct Case {
        std::string bytes;
        std::optional<char32_t> code_point;
        std::size_t length; // bytes consumed when decoded
    };
    // A refused sequence must leave the index where it was, hence length 0 in those rows; a
    // decoded one moves it by its full size, 3 for the euro sign.
    const Case cases[] = {
        {"A", U'A', 1},
        {"\xC3\xB3", U'\u00F3', 2},
        {"\xE2\x82\xAC", U'\u20AC', 3},
        {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
        {"\xC0\x80", std::nullopt, 0},         // overlong NUL
        {"\xE0\x80\xAF", std::nullopt, 0},     // overlong slash
        {"\xED\xA0\x80", std::nullopt, 0},     // surrogate
        {"\xF4\x90\x80\x80", std::nullopt, 0}, // above U+10FFFF
        {"\xC3", std::nullopt, 0},             // cut short
        {"\xC3(", std::nullopt, 0},            // no continuation byte
        {"\x80", std::nullopt, 0},             // continuation byte alone
        {"\xFF", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        std::size_t i = 0;
        // The call moves i, so it has to come before the check of i below.
        EXPECT_EQ(next_code_point(c.bytes, i), c.code_point);
        EXPECT_EQ(i, c.length);
        // Encoding the result again must give the same bytes, which ties append_utf8 to the
        // decoder.
        if (c.code_point) {
            std::string again;
            append_utf8(again, *c.code_point);
            EXPECT_EQ(again, c.bytes);
        }
    }
}

TEST(Utf8, FirstInvalidByte)
{
    EXPECT_EQ(first_invalid_utf8(""), std::string_view::npos);
    EXPECT_EQ(first_invalid_utf8("Gr\xC3\xBC\xC3\x9F"), std::string_view::npos);
    // DF at offset 4 announces a two-byte sequence, but "!" does not continue it, so the offset of
    // the lead byte is reported.
    EXPECT_EQ(first_invalid_utf8("Gr\xC3\xBC\xDF!"), 4u);
    EXPECT_EQ(first_invalid_utf8("ab\xC0\x80"), 2u);
}

TEST(Utf8, CharactersAndTheirLengths)
{
    using chars = std::vector<std::string_view>;
    EXPECT_EQ(utf8_characters("Z\xC5\xBC\xE2\x82\xAC"), (chars{"Z", "\xC5\xBC", "\xE2\x82\xAC"}));
    // a byte that starts no complete sequence stands for itself
    EXPECT_EQ(utf8_characters("a\x80" "b"), (chars{"a", "\x80", "b"}));
    // The cut-off sequence is not kept together: E2 and 82 each become an entry of their own.
    EXPECT_EQ(utf8_characters("a\xE2\x82"), (chars{"a", "\xE2", "\x82"}));
    EXPECT_TRUE(utf8_characters("").empty());

    // The literal is split because a hex escape would otherwise take in the digits 12. The
    // no-break space goes as one character although it has two bytes.
    EXPECT_EQ(skip_character("\xC2\xA0" "12"), "12");
    EXPECT_EQ(skip_character(" 12"), "12");
    EXPECT_EQ(skip_character(""), "");
}

TEST(Bytes, PlainAsciiAcrossTheBlockBoundary)
{
    const std::string ascii(100, 'x');
    EXPECT_TRUE(is_plain_ascii(ascii));
    EXPECT_TRUE(is_plain_ascii(""));
    // The offsets lie on both sides of 32 and 64, and 99 is the last byte, in the remainder after
    // the last full block.
    for (std::size_t at : {0u, 31u, 32u, 63u, 64u, 99u}) {
        std::string s = ascii;
        s[at] = '\xE9';
        EXPECT_FALSE(is_plain_ascii(s)) << "high byte at " << at;
    }
}

TEST(Bytes, LooksBinary)
{
    EXPECT_FALSE(looks_binary(""));
    EXPECT_FALSE(looks_binary("MODULE Main\r\n\tPROC main()\n"));
    for (std::size_t at : {0u, 31u, 32u, 70u}) {
        std::string s(71, 'x');
        s[at] = '\0';
        EXPECT_TRUE(looks_binary(s)) << "NUL at " << at;
    }
    // exactly a tenth control characters is still text, one more is not
    std::string tenth(100, 'x');
    for (std::size_t i = 0; i < 10; ++i)
        tenth[i * 10] = '\x01';
    EXPECT_FALSE(looks_binary(tenth));
    // Offset 55 still held an x, so this is the eleventh control character in 100 bytes; 7F counts
    // as one.
    tenth[55] = '\x7F';
    EXPECT_TRUE(looks_binary(tenth));
}

TEST(Ascii, LowerAndPrefix)
{
    EXPECT_EQ(ascii_lower("MoveL_CollReq \xC3\x93"), "movel_collreq \xC3\x93");
    EXPECT_TRUE(starts_with_nocase("PROC main", "proc"));
    EXPECT_TRUE(starts_with_nocase("proc", "proc"));
    EXPECT_FALSE(starts_with_nocase("pro", "proc"));
    EXPECT_FALSE(starts_with_nocase("PROX", "proc"));
}

TEST(Xml, ElementText)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<r><a> x </a><b><![CDATA[c]]>d<i>no</i>after</b><c/><d><i/>tail</d></r>",
                                pugi::parse_default | pugi::parse_ws_pcdata));
    const pugi::xml_node r = doc.document_element();
    EXPECT_EQ(element_text(r.child("a")), " x ");
    // Leading CDATA and plain text are joined, and reading stops at the first child element, so
    // "after" is left out.
    EXPECT_EQ(element_text(r.child("b")), "cd");
    EXPECT_EQ(element_text(r.child("c")), std::nullopt);
    EXPECT_EQ(element_text(r.child("d")), std::nullopt);
    EXPECT_EQ(element_text(r.child("missing")), std::nullopt);
}

TEST(Lines, OneWalkerForBothLineEndRules)
{
    using lines = std::vector<std::string>;
    struct Case {
        std::string bytes;
        lines lf_only;
        lines universal;
    };
    // With LF only, a lone CR is ordinary content and line ends are kept as they are. The
    // universal rule turns CR, LF and CRLF into one LF: in "a\r\r\nb" the first CR ends "a" and
    // the following CRLF ends an empty line.
    const Case cases[] = {
        {"", {}, {}},
        {"a", {"a"}, {"a"}},
        {"a\nb\n", {"a\n", "b\n"}, {"a\n", "b\n"}},
        {"a\r\nb", {"a\r\n", "b"}, {"a\n", "b"}},
        {"a\rb\r", {"a\rb\r"}, {"a\n", "b\n"}},
        {"a\r\r\nb", {"a\r\r\n", "b"}, {"a\n", "\n", "b"}},
        {"\n\n", {"\n", "\n"}, {"\n", "\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        for (bool universal : {false, true}) {
            lines got;
            for_each_line(c.bytes, universal, [&](std::string_view line) { got.emplace_back(line); });
            EXPECT_EQ(got, universal ? c.universal : c.lf_only) << (universal ? "universal" : "LF only");
        }
    }
}

TEST(FillIn, MarkersTakeTheirArguments)
{
    struct fill_case {
        const char* pattern;
        std::vector<std::string> arguments;
        const char* result;
    };
    const std::vector<fill_case> cases{
        {"%1 of %2", {"3", "5"}, "3 of 5"},
        {"%2, %1, %2", {"a", "b"}, "b, a, b"},
        {"%3 stays", {"a"}, "%3 stays"}, // no such argument
        {"100% %", {}, "100% %"},         // no marker
        {"%1%", {"50"}, "50%"},
        {"%1", {"%2"}, "%2"}, // an argument is not read again
    };
    for (const fill_case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(fill_in(c.pattern, c.arguments), c.result);
    }
}

} // namespace
} // namespace ruvex
