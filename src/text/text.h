#pragma once

// The small text helpers every part of the program shares: UTF-8 decoding,
// byte tests of member bytes, ASCII case, XML element text and the line walker.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_node;
}

namespace ruvex {

// UTF-8

// The byte-order mark some editors put in front of UTF-8 text.
inline constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

// The code point that starts at `i`, and `i` moved past it; no value (and `i`
// unchanged) for a malformed, overlong or surrogate sequence.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& i);

void append_utf8(std::string& out, char32_t code_point);

// Offset of the first byte that does not begin a valid UTF-8 sequence, or npos.
std::size_t first_invalid_utf8(std::string_view text);

// Bytes of the character that starts at `i`, judged by its lead byte and its
// continuation bytes; 1 for a byte that starts no complete sequence.
std::size_t character_length(std::string_view text, std::size_t i);

// The characters of a UTF-8 text, each as a view; a byte that starts no
// complete sequence stands for itself.
std::vector<std::string_view> utf8_characters(std::string_view text);

// `text` without its first character, not its first byte.
std::string_view skip_character(std::string_view text);

// bytes and ASCII

// True when every byte is below 0x80.
bool is_plain_ascii(std::string_view bytes);

// True for bytes that are plainly no text: a NUL, or more than a tenth control
// characters other than TAB, CR and LF.
bool looks_binary(std::string_view bytes);

std::string ascii_lower(std::string_view text);

// Whether `text` begins with `lower_prefix`, ASCII letters of `text` in either case.
bool starts_with_nocase(std::string_view text, std::string_view lower_prefix);

// The template with %1 to %9 replaced by the arguments; a marker without
// its argument stays as it is.
std::string fill_in(std::string_view pattern, const std::vector<std::string>& arguments);

// XML

// Character data directly inside the element before its first child element,
// CDATA included, untrimmed; no value when there is none.
std::optional<std::string> element_text(const pugi::xml_node& element);

// lines

// Calls `each(line)` for every line of `bytes`, line end included; the last
// line may have none. A line ends at LF; with `universal_newlines` also at
// CR LF or a lone CR, and such a line is delivered with one LF instead. The
// views live for the call.
template <class Each> void for_each_line(std::string_view bytes, bool universal_newlines, Each&& each)
{
    std::string with_lf;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = start;
        if (universal_newlines)
            while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
                ++end;
        else
            end = std::min(bytes.find('\n', start), bytes.size());
        if (end == bytes.size()) {
            each(bytes.substr(start));
            return;
        }
        if (bytes[end] == '\n') {
            each(bytes.substr(start, end + 1 - start));
            start = end + 1;
            continue;
        }
        with_lf.assign(bytes.substr(start, end - start));
        with_lf += '\n';
        each(std::string_view(with_lf));
        start = end + 1;
        if (start < bytes.size() && bytes[start] == '\n')
            ++start;
    }
}

} // namespace ruvex
