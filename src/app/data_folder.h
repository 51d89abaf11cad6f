#pragma once

#include <filesystem>

namespace ruvex {

// Where the window reads its data files (the language table, the icon, the
// pictures of the About window and of the reports): the working directory
// (an empty path) when it holds them, else `program_folder`, the folder of the
// program itself, so a start from elsewhere (a double-click, a shortcut) finds
// them. A place holding the language table and the icon but not every picture
// still serves. Throws Error naming every file missing in each place when
// neither holds the language table and the icon.
std::filesystem::path find_data_folder(const std::filesystem::path& program_folder);

} // namespace ruvex
