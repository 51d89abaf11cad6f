/*
 * Decodes, encodes and measures UTF-8, tests raw bytes, and does small ASCII, template and XML
 * text jobs. Two levels of strictness stand side by side: next_code_point checks a sequence in
 * full and gives first_invalid_utf8 its answer, while character_length looks only at the byte
 * pattern and drives utf8_characters and skip_character, which must get through malformed text
 * too. The byte tests walk their input in blocks and finish the rest byte by byte. The functions
 * keep no state between calls.
 */
#include "text/text.h"

#include <algorithm>

#include <pugixml.hpp>

namespace ruvex {

// `i` must be below the size, since the lead byte is read unchecked. It moves only after the last
// test, which lets first_invalid_utf8 report where a bad sequence starts.
std::optional<char32_t> next_code_point(std::string_view s, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // The lead byte gives the length, its own payload bits and the smallest value that needs that
    // length. E2 82 AC starts with 2, becomes 0x82 and then 0x20AC.
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    if (i + length > s.size())
        return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // `min` catches overlong forms: C0 80 decodes to 0, below 0x80, and is refused.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    i += length;
    return cp;
}

// Nothing is checked here; the value decides the length alone. 0xE9 takes two bytes: 0xC0 | 3 and
// 0x80 | 0x29, so C3 A9.
void append_utf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::size_t first_invalid_utf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        if (!next_code_point(text, i))
            return at;
    }
    return std::string_view::npos;
}

// Never returns 0, so the loop in utf8_characters advances even over broken bytes. Overlong and
// surrogate forms keep their full length here, though next_code_point refuses them. `i` must be
// inside the text.
std::size_t character_length(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 1;
    if (i + length > text.size())
        return 1;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 1;
    return length;
}

// The views point into the bytes of `text`, which must outlive the result.
std::vector<std::string_view> utf8_characters(std::string_view text)
{
    std::vector<std::string_view> result;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = character_length(text, i);
        result.push_back(text.substr(i, length));
        i += length;
    }
    return result;
}

std::string_view skip_character(std::string_view text)
{
    return text.empty() ? text : text.substr(character_length(text, 0));
}

namespace {

// Loops of a fixed length, which the compiler vectorises at -O2; the bytes
// are walked a block at a time with a plain loop for the rest.
constexpr std::size_t block = 32;

struct byte_counts {
    bool nul = false;
    std::size_t control = 0;
};

template <std::size_t N> byte_counts count_bytes(const unsigned char* p)
{
    unsigned char nul = 0;
    std::size_t control = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const unsigned char c = p[i];
        nul |= c == 0;
        // `&` and `|` instead of `&&` and `||` keep the loop free of branches.
        control += ((c < 0x20) & (c != '\t') & (c != '\r') & (c != '\n')) | (c == 0x7F);
    }
    return {nul != 0, control};
}

} // namespace

// A byte of 0x80 or more leaves its top bit in `seen`, so one comparison at the end is enough.
// Empty input counts as ASCII.
bool is_plain_ascii(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    unsigned char seen = 0;
    std::size_t at = 0;
    for (; at + block <= bytes.size(); at += block)
        for (std::size_t i = 0; i < block; ++i)
            seen |= p[at + i];
    for (; at < bytes.size(); ++at)
        seen |= p[at];
    return seen < 0x80;
}

bool looks_binary(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t control = 0;
    std::size_t at = 0;
    for (; at + block <= bytes.size(); at += block) {
        const byte_counts counts = count_bytes<block>(p + at);
        if (counts.nul)
            return true;
        control += counts.control;
    }
    for (; at < bytes.size(); ++at) {
        const byte_counts counts = count_bytes<1>(p + at);
        if (counts.nul)
            return true;
        control += counts.control;
    }
    // Multiplied rather than divided, so nothing is rounded: of 100 bytes, 10 control characters
    // still pass as text and 11 do not. Empty input is not binary.
    return control * 10 > bytes.size();
}

std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

// Only `text` is lowered; a capital in `lower_prefix` can never match.
bool starts_with_nocase(std::string_view text, std::string_view lower_prefix)
{
    if (text.size() < lower_prefix.size())
        return false;
    for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
        if (c != lower_prefix[i])
            return false;
    }
    return true;
}

// Inserted arguments are not searched for markers again. One digit is read, so "%12" with the
// single argument "a" gives "a2".
std::string fill_in(std::string_view pattern, const std::vector<std::string>& arguments)
{
    std::string result;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const auto n = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (n < arguments.size()) {
                result += arguments[n];
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

std::optional<std::string> element_text(const pugi::xml_node& element)
{
    std::optional<std::string> text;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        // Comments and other non-text nodes are passed over without ending the text; only an
        // element does that.
        if (child.type() == pugi::node_element)
            break;
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text = text.value_or("") + child.value();
    }
    return text;
}

} // namespace ruvex
