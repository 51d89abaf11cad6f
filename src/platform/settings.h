#pragma once

// The values the window title, the About window and every workbook show about
// the maker. One place, so a rebranding touches nothing else.

namespace ruvex::settings {

inline constexpr const char* wersja = "0.7.3";

// host name without scheme: banner link text, workbook comments, window title
inline constexpr const char* adres_www = "www.vantrel.example";
// the banner link target
inline constexpr const char* full_web_address = "https://www.vantrel.example";
inline constexpr const char* program_page_address = "www.vantrel.example/software";
inline constexpr const char* adres_email = "ruvex@vantrel.example";
inline constexpr const char* author = "Ruvex team";
inline constexpr const char* legal_notice = "(c) Vantrel";

// The files the programs read from their working directory.
inline constexpr const char* data_files[] = {"language.xml", "vantrel_full_dark_logo_small.png",
                                             "vantrel_full_dark_logo_small.gif", "vantrel_icon.ico"};

} // namespace ruvex::settings
