#include "lang/language.h"

#include "platform/error.h"
#include "platform/line_end.h"
#include "platform/platform.h"
#include "text/text.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace ruvex {

namespace {

// Whitespace between elements is part of the file as the user wrote it, so it
// is kept in memory and written back unchanged.
constexpr unsigned parse_flags = pugi::parse_default | pugi::parse_ws_pcdata;

// Positions of the root's children that carry meaning.
constexpr int language_list = 0;
constexpr int active_language = 1;
constexpr int text_list = 2;

// Element children only: the whitespace text between elements is no child.
pugi::xml_node next_element(pugi::xml_node node)
{
    while (node && node.type() != pugi::node_element)
        node = node.next_sibling();
    return node;
}

pugi::xml_node first_element(const pugi::xml_node& parent)
{
    return next_element(parent.first_child());
}

pugi::xml_node following_element(const pugi::xml_node& node)
{
    return next_element(node.next_sibling());
}

bool is_text_node(const pugi::xml_node& node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

void set_element_text(pugi::xml_node element, const std::string& text)
{
    while (element.first_child() && is_text_node(element.first_child()))
        element.remove_child(element.first_child());
    element.prepend_child(pugi::node_pcdata).set_value(text.c_str());
}

bool is_ascii_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Codes and labels are tag names, and tag names cannot be written as character
// references; only this plain subset of XML names survives the ASCII rewrite.
bool is_plain_name(std::string_view s)
{
    if (s.empty() || !(is_ascii_letter(s[0]) || s[0] == '_'))
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    });
}

// Lower case for the Latin letters of the languages the file carries (ASCII,
// Latin-1, Latin Extended-A); other characters are left as they are.
char32_t to_lower(char32_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 0x20;
    if (c == 0x130)
        return 'i';
    if (c == 0x178)
        return 0xFF;
    const bool even_upper = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if ((even_upper && c % 2 == 0) || (odd_upper && c % 2 == 1))
        return c + 1;
    return c;
}

std::string lower_case(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (const auto cp = next_code_point(s, i))
            append_utf8(out, to_lower(*cp));
        else
            out += s[i++];
    }
    return out;
}

// Writes the tree as ASCII: characters outside it become decimal character
// references, which pugixml's own output cannot produce (it knows no ASCII
// encoding, and its raw mode writes "<a/>" and only LF line ends).
class AsciiWriter : public pugi::xml_tree_walker {
public:
    AsciiWriter(const std::string& file, std::string_view eol) : file_(file), eol_(eol) {}

    bool for_each(pugi::xml_node& node) override
    {
        close_to(static_cast<std::size_t>(depth()));
        if (node.type() == pugi::node_element) {
            out_ += '<';
            out_ += node.name();
            for (const pugi::xml_attribute& a : node.attributes()) {
                out_ += ' ';
                out_ += a.name();
                out_ += "=\"";
                escape(a.value(), true);
                out_ += '"';
            }
            if (node.first_child()) {
                out_ += '>';
                open_.push_back(node.name());
            } else {
                out_ += " />";
            }
        } else if (is_text_node(node)) {
            // CDATA cannot carry references; as escaped text it reads back the same.
            escape(node.value(), false);
        }
        return true;
    }

    std::string finish()
    {
        close_to(0);
        out_ += eol_;
        return std::move(out_);
    }

private:
    void close_to(std::size_t depth)
    {
        while (open_.size() > depth) {
            out_ += "</";
            out_ += open_.back();
            out_ += '>';
            open_.pop_back();
        }
    }

    void escape(std::string_view text, bool attribute)
    {
        for (std::size_t i = 0; i < text.size();) {
            const auto cp = next_code_point(text, i);
            if (!cp)
                throw Error({file_},
                            "the text \"" + std::string(text) + "\" is not valid UTF-8 and cannot be written back");
            switch (*cp) {
            case '&': out_ += "&amp;"; break;
            case '<': out_ += "&lt;"; break;
            case '>': out_ += "&gt;"; break;
            case '"': out_ += attribute ? "&quot;" : "\""; break;
            case '\n':
                if (attribute)
                    out_ += "&#10;";
                else
                    out_ += eol_;
                break;
            default:
                // Attributes would lose tabs to normalisation, texts a lone CR to
                // line-end handling; references keep both.
                if (*cp >= 0x80 || *cp == '\r' || (*cp < 0x20 && (attribute || *cp != '\t')))
                    out_ += "&#" + std::to_string(static_cast<std::uint32_t>(*cp)) + ";";
                else
                    out_ += static_cast<char>(*cp);
            }
        }
    }

    const std::string& file_;
    std::string_view eol_;
    std::string out_;
    std::vector<std::string> open_;
};

// Every tag and attribute name must already be ASCII, or the rewrite could not
// keep its promise of an ASCII file.
class NameCheck : public pugi::xml_tree_walker {
public:
    bool for_each(pugi::xml_node& node) override
    {
        if (node.type() != pugi::node_element)
            return true;
        if (!is_plain_ascii(node.name())) {
            bad_ = node.name();
            return false;
        }
        for (const pugi::xml_attribute& a : node.attributes()) {
            if (!is_plain_ascii(a.name())) {
                bad_ = a.name();
                return false;
            }
        }
        return true;
    }
    const std::optional<std::string>& bad() const { return bad_; }

private:
    std::optional<std::string> bad_;
};

int line_of_offset(std::string_view bytes, std::ptrdiff_t offset)
{
    const std::size_t end = std::min(bytes.size(), static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)));
    return 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

} // namespace

language::language(std::string sciezka_pliku_z_jezykami) : path_(std::move(sciezka_pliku_z_jezykami))
{
    // Read as bytes first: a folder, FIFO or device in the file's place is
    // refused before the parser sees it.
    const std::string bytes = platform::read_regular_file(platform::path_from_utf8(path_));
    const pugi::xml_parse_result result = document_.load_buffer(bytes.data(), bytes.size(), parse_flags);
    if (result) {
        // Other encodings are converted by the parser; a file it took as UTF-8 must be UTF-8.
        if (result.encoding != pugi::encoding_utf8)
            return;
        // The parser takes bytes that are no UTF-8 as they are, and they
        // would reach the window and the workbooks.
        if (const std::size_t bad = first_invalid_utf8(bytes); bad != std::string::npos)
            throw Error({path_, std::nullopt, line_of_offset(bytes, static_cast<std::ptrdiff_t>(bad))},
                        "not valid UTF-8 (offset " + std::to_string(bad) + ")");
        return;
    }
    if (result.status == pugi::status_out_of_memory)
        throw Error({path_}, result.description());
    error_place where{path_};
    if (result.encoding == pugi::encoding_utf8)
        where.line = line_of_offset(bytes, result.offset);
    throw Error(where, result.description() + std::string(" (offset ") + std::to_string(result.offset) + ")");
}

std::string language::default_path()
{
    return platform::path_to_utf8(platform::working_dir_file("language.xml"));
}

pugi::xml_node language::root_child(int position) const
{
    static const char* const roles[] = {"first child (the language list)", "second child (the active language)",
                                        "third child (the text list)"};
    pugi::xml_node child = first_element(document_.document_element());
    for (int i = 0; child && i < position; ++i)
        child = following_element(child);
    if (child)
        return child;
    throw Error({path_}, std::string("the root element has no ") + roles[position]);
}

std::string language::operator[](int indeks)
{
    return napis_index(indeks);
}

std::string language::napis_index(int indeks, const std::string& jezyk_docelowy)
{
    const std::string target = jezyk_docelowy == no_language ? aktywny_jezyk() : jezyk_docelowy;
    if (indeks != 0)
        current_index_ = indeks;
    const std::string wanted = std::to_string(current_index_);
    for (pugi::xml_node entry = first_element(root_child(text_list)); entry; entry = following_element(entry)) {
        const pugi::xml_attribute index = entry.attribute("index");
        if (!index || wanted != index.value())
            continue;
        if (const pugi::xml_node translation = entry.child(target.c_str()))
            return element_text(translation).value_or("");
    }
    return no_text;
}

int language::indeks(int index)
{
    if (index != 0)
        current_index_ = index;
    return current_index_;
}

std::string language::aktywny_jezyk(const std::string& kod_jezyka)
{
    pugi::xml_node active = root_child(active_language);
    if (kod_jezyka == no_language)
        return element_text(active).value_or("");

    const auto refuse = [&](const std::string& what) {
        throw Error({path_},
                    what +
                        " cannot be stored: it must be ASCII letters, digits, '-', '_' or '.', beginning with a letter "
                        "or '_'; the file was left as it was");
    };
    if (!is_plain_name(kod_jezyka))
        refuse("language code \"" + kod_jezyka + "\"");
    for (const auto& [code, label] : dostepne_jezyki())
        if (!is_plain_name(label))
            refuse("menu label \"" + label + "\" of language \"" + code + "\"");
    NameCheck names;
    document_.traverse(names);
    if (names.bad())
        throw Error({path_}, "the name \"" + *names.bad() +
                                 "\" is not ASCII and cannot be written back; the file was left as it was");

    set_element_text(active, kod_jezyka);
    AsciiWriter writer(path_, platform::line_end);
    document_.traverse(writer);
    platform::replace_file_atomically(platform::path_from_utf8(path_), writer.finish());
    return kod_jezyka;
}

std::vector<std::pair<std::string, std::string>> language::dostepne_jezyki() const
{
    std::vector<std::pair<std::string, std::string>> result;
    for (pugi::xml_node item = first_element(root_child(language_list)); item; item = following_element(item))
        result.emplace_back(element_text(item).value_or(""), item.name());
    return result;
}

std::string language::napis(const std::string& tekst, const std::string& jezyk_oryginalu,
                            const std::string& jezyk_docelowy)
{
    const std::string source = jezyk_oryginalu == no_language ? aktywny_jezyk() : jezyk_oryginalu;
    const std::string target = jezyk_docelowy == no_language ? aktywny_jezyk() : jezyk_docelowy;
    const std::string wanted = lower_case(tekst);
    for (pugi::xml_node entry = first_element(root_child(text_list)); entry; entry = following_element(entry)) {
        for (pugi::xml_node translation : entry.children(source.c_str())) {
            if (lower_case(element_text(translation).value_or("")) != wanted)
                continue;
            if (const pugi::xml_node result = entry.child(target.c_str()))
                return element_text(result).value_or("");
        }
    }
    return no_text;
}

} // namespace ruvex
