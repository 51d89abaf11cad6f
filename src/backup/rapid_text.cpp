/*
 * Cuts white space and comments off RAPID text and reads whole numbers from it. The trimmed and
 * stripped results are views into the caller's text, which has to outlive them. The two number
 * functions complement each other: when parse_whole_number refuses a text,
 * whole_number_sign_beyond_int tells a number too large for int from a text that is no number.
 */
#include "backup/rapid_text.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace ruvex {

namespace {

// Matched as a pair of bytes, because a lone 0xA0 can be the tail of another UTF-8 character, such
// as C3 A0, and has to stay.
constexpr std::string_view nbsp = "\xC2\xA0";

bool is_blank(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return c == ' ' || (u >= 0x09 && u <= 0x0D) || (u >= 0x1C && u <= 0x1F);
}

} // namespace

// The same white space as the line classifier's, the no-break space of code
// page 1252 included, so a line it takes for an instruction is read as one.
std::string_view trim_blanks(std::string_view text)
{
    for (;;) {
        if (!text.empty() && is_blank(text.front()))
            text.remove_prefix(1);
        else if (text.starts_with(nbsp))
            text.remove_prefix(nbsp.size());
        else
            break;
    }
    for (;;) {
        if (!text.empty() && is_blank(text.back()))
            text.remove_suffix(1);
        else if (text.ends_with(nbsp))
            text.remove_suffix(nbsp.size());
        else
            return text;
    }
}

std::string_view strip_comment(std::string_view text)
{
    bool in_string = false;
    // For `"a!b" ! note` the first "!" falls inside the string and the second one cuts, leaving
    // `"a!b" `.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            in_string = !in_string;
        else if (text[i] == '!' && !in_string)
            return text.substr(0, i);
    }
    return text;
}

std::optional<int> parse_whole_number(std::string_view text)
{
    text = trim_blanks(text);
    // from_chars takes a minus but not a plus
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Without this check "+-5" would be read as -5.
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

int whole_number_sign_beyond_int(std::string_view text)
{
    text = trim_blanks(text);
    int sign = 1;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        sign = text.front() == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    const bool digits =
        !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // 2147483648 gives 1, while -2147483648 is exactly INT_MIN and gives 0. Digits too long even
    // for long long leave value at 0, so there the error code decides.
    const bool beyond = ec == std::errc::result_out_of_range ||
                        (ec == std::errc{} && (sign * value > INT_MAX || sign * value < INT_MIN));
    return digits && beyond ? sign : 0;
}

} // namespace ruvex
