#pragma once

#include <string_view>

namespace ruvex::platform {

// The line end of the text files the program writes for people to edit.
#ifdef _WIN32
inline constexpr std::string_view line_end = "\r\n";
#else
inline constexpr std::string_view line_end = "\n";
#endif

} // namespace ruvex::platform
