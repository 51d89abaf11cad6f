#pragma once

#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

namespace ruvex {

// The language table: every text of the windows and the reports, looked up by
// index in the active language of one language file. The file's root has three
// children recognised by position: the language list, the active language
// element and the text list.
class language {
public:
    // Reads and parses the file. Throws Error naming the file and the parser's
    // message when it is missing, unreadable or malformed.
    explicit language(std::string sciezka_pliku_z_jezykami);

    // "language.xml" in the current working directory.
    static std::string default_path();

    // napis_index(indeks) in the active language.
    std::string operator[](int indeks);

    // The text of `indeks` (0: the current index) in `jezyk_docelowy` ("XX":
    // the active language); "-----" when there is none.
    std::string napis_index(int indeks = 0, const std::string& jezyk_docelowy = "XX");

    // Reads (0) or sets the current index.
    int indeks(int index = 0);

    // Reads ("XX") or sets and stores the active language code. Setting it
    // rewrites the file through a temporary file; a code or label outside
    // ASCII is refused with an Error before anything is written.
    std::string aktywny_jezyk(const std::string& kod_jezyka = "XX");

    // [language code, menu label] per language on offer, in menu order.
    std::vector<std::pair<std::string, std::string>> dostepne_jezyki() const;

    // Translates `tekst` from one language into another; "-----" when not found.
    std::string napis(const std::string& tekst, const std::string& jezyk_oryginalu = "XX",
                      const std::string& jezyk_docelowy = "XX");

    static constexpr const char* no_text = "-----";
    static constexpr const char* no_language = "XX";

private:
    // The root's child at `position` (0 to 2) among its elements; throws Error
    // naming the file when the root has fewer.
    pugi::xml_node root_child(int position) const;

    std::string path_;
    pugi::xml_document document_;
    int current_index_ = 0;
};

} // namespace ruvex
