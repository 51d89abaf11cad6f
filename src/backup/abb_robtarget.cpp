/*
 * Parses the text of a robtarget value into components and gives the first seventeen names. The
 * text is flattened and split at commas, and each piece is checked for its spelling before it is
 * converted, so a bad piece ends the parse with an Error. The constructor assigns the fields
 * purely by position. robtarget_spotu wraps it for one spot and adds the place that the parser's
 * own errors lack.
 */
#include "backup/abb_robtarget.h"
#include "backup/rapid_text.h"
#include "platform/error.h"
#include "text/text.h"

#include <charconv>

namespace ruvex {

namespace {

// _x to _z, _q1 to _q4, _cf1 to _cfx and _eax_a to _eax_f: 3 + 4 + 4 + 6.
constexpr std::size_t liczba_nazwanych = 17;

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
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
    // "-" do not.
    std::size_t mantissa = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    // Text left over after the number, as in "1 2", makes it invalid.
    return i == s.size();
}

skladowa_robtargetu component_of(std::string_view kawalek)
{
    const std::string_view tekst = trim_blanks(kawalek);
    // Tested before is_decimal, which would accept this spelling and turn the marker into a plain
    // number. The match is on text: "9E9" stays a number.
    if (ascii_lower(tekst) == "9e+09")
        return std::string(znacznik_9e09);
    if (!is_decimal(tekst))
        throw Error("robtarget component \"" + std::string(tekst) + "\" is not a number");
    std::string_view liczba = tekst;
    // from_chars does not accept a leading "+".
    if (liczba.front() == '+')
        liczba.remove_prefix(1);
    double wartosc = 0;
    const auto [end, ec] = std::from_chars(liczba.data(), liczba.data() + liczba.size(), wartosc);
    // Reached by well-formed numbers a double cannot hold, such as "1e999".
    if (ec != std::errc{} || end != liczba.data() + liczba.size())
        throw Error("robtarget component \"" + std::string(tekst) + "\" is out of range");
    return wartosc;
}

} // namespace

std::vector<skladowa_robtargetu> ABB_robtarget::tabala_koordynat(std::string_view string_wejsciowy)
{
    // Dropping the brackets loses the grouping: "[[1,2,3],[1,0,0,0]]" becomes seven components in
    // a row.
    std::string bez_nawiasow;
    bez_nawiasow.reserve(string_wejsciowy.size());
    for (char c : string_wejsciowy)
        if (c != '[' && c != ']')
            bez_nawiasow += c;

    std::vector<skladowa_robtargetu> wynik;
    std::string_view reszta = bez_nawiasow;
    // The last piece is parsed too, even when empty, so an empty text or a trailing comma is
    // refused by component_of.
    for (;;) {
        const auto przecinek = reszta.find(',');
        wynik.push_back(component_of(reszta.substr(0, przecinek)));
        if (przecinek == std::string_view::npos)
            break;
        reszta.remove_prefix(przecinek + 1);
    }
    return wynik;
}

ABB_robtarget::ABB_robtarget(std::string_view string_z_koordynatami)
    : _tabala_koordynat(tabala_koordynat(string_z_koordynatami))
{
    // Components beyond the seventeenth are accepted and stay in _tabala_koordynat alone.
    if (_tabala_koordynat.size() < liczba_nazwanych)
        throw Error("robtarget value \"" + std::string(trim_blanks(string_z_koordynatami)) + "\" has " +
                        std::to_string(_tabala_koordynat.size()) + " components, not 17");
    // The order of these pointers is the order of the text; swapping two would swap their values.
    skladowa_robtargetu* nazwane[liczba_nazwanych] = {&_x,     &_y,     &_z,     &_q1,    &_q2,   &_q3,
                                                      &_q4,    &_cf1,   &_cf4,   &_cf6,   &_cfx,  &_eax_a,
                                                      &_eax_b, &_eax_c, &_eax_d, &_eax_e, &_eax_f};
    for (std::size_t i = 0; i < liczba_nazwanych; ++i)
        *nazwane[i] = _tabala_koordynat[i];
}

ABB_robtarget robtarget_spotu(const std::string& wpis, const std::string& plik, const rekord_spotu& spot)
{
    const error_place miejsce{wpis, plik, spot.linia};
    const std::string nazwa = "spot \"" + spot.nazwa_spotu + "\": ";
    if (!spot.wartosc)
        throw Error(miejsce, nazwa + "target has no robtarget value in the program modules");
    try {
        // The parser knows no place, so its reason is thrown again with backup, member and line.
        return ABB_robtarget(*spot.wartosc);
    } catch (const Error& e) {
        throw Error(miejsce, nazwa + e.reason());
    }
}

} // namespace ruvex
