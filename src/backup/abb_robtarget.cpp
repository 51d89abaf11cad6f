/*
 * Takes the text of a robtarget value apart into numbers and unused-axis markers. tabala_koordynat
 * drops the brackets and splits at commas, component_of checks and converts each piece, and the
 * constructor spreads the first 17 over the named members. spot_target does this for one spot and
 * adds the spot's place to any error.
 */
#include "backup/abb_robtarget.h"
#include "backup/rapid_text.h"
#include "platform/error.h"
#include "text/text.h"

#include <charconv>

namespace ruvex {

namespace {

constexpr std::size_t named_count = 17;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Optional sign, digits with an optional decimal point, optional exponent.
// from_chars alone would also take "inf", "nan" and hex digits.
bool is_decimal(std::string_view s)
{
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t start = i;
        while (i < s.size() && is_digit(s[i]))
            ++i;
        return i - start;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t mantissa = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // At least one digit is needed on either side of the point: "5." and ".5" pass, "." and the
    // empty text do not.
    if (mantissa == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == s.size();
}

robtarget_component component_of(std::string_view piece)
{
    const std::string_view tekst = trim_blanks(piece);
    // Compared in lower case but stored in one spelling. Other ways to write the value, such as
    // "9e9", become ordinary numbers.
    if (ascii_lower(tekst) == "9e+09")
        return std::string(marker_9e09);
    if (!is_decimal(tekst))
        throw Error("robtarget component \"" + std::string(tekst) + "\" is not a number");
    std::string_view number = tekst;
    // from_chars takes no leading "+". front() has a character to read because is_decimal refuses
    // empty text.
    if (number.front() == '+')
        number.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The form is already checked, so what fails here is a number a double cannot hold, such as
    // "1e999".
    if (ec != std::errc{} || end != number.data() + number.size())
        throw Error("robtarget component \"" + std::string(tekst) + "\" is out of range");
    return value;
}

} // namespace

std::vector<robtarget_component> ABB_robtarget::tabala_koordynat(std::string_view string_wejsciowy)
{
    std::string without_brackets;
    without_brackets.reserve(string_wejsciowy.size());
    for (char c : string_wejsciowy)
        if (c != '[' && c != ']')
            without_brackets += c;

    std::vector<robtarget_component> result;
    std::string_view rest = without_brackets;
    // Without a comma the substr takes all that is left. An empty piece, as in "1,,2", reaches
    // component_of and is refused.
    for (;;) {
        const auto comma = rest.find(',');
        result.push_back(component_of(rest.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return result;
}

ABB_robtarget::ABB_robtarget(std::string_view string_z_koordynatami)
    : _tabala_koordynat(tabala_koordynat(string_z_koordynatami))
{
    // Components beyond 17 are accepted and stay only in _tabala_koordynat.
    if (_tabala_koordynat.size() < named_count)
        throw Error("robtarget value \"" + std::string(trim_blanks(string_z_koordynatami)) + "\" has " +
                    std::to_string(_tabala_koordynat.size()) + " components, not 17");
    // The order is that of the text: 3 position, 4 rotation, 4 configuration and 6 external axis
    // values make 17. A pointer missing here would be null and dereferenced in the loop.
    robtarget_component* named[named_count] = {&_x,   &_y,   &_z,     &_q1,    &_q2,    &_q3,    &_q4,    &_cf1,  &_cf4,
                                               &_cf6, &_cfx, &_eax_a, &_eax_b, &_eax_c, &_eax_d, &_eax_e, &_eax_f};
    for (std::size_t i = 0; i < named_count; ++i)
        *named[i] = _tabala_koordynat[i];
}

ABB_robtarget spot_target(const std::string& entry, const std::string& plik, const rekord_spotu& spot)
{
    const error_place place{entry, plik, spot.line};
    const std::string name = "spot \"" + spot.spot_name + "\": ";
    if (!spot.value)
        throw Error(place, name + "target has no robtarget value in the program modules");
    try {
        return ABB_robtarget(*spot.value);
    } catch (const Error& e) {
        // The constructor knows no place, so its bare reason is thrown again with entry, member
        // and line.
        throw Error(place, name + e.reason());
    }
}

} // namespace ruvex
