/*
 * Chooses the folder the data files are read from by taking stock of two candidates, the working
 * directory and the program's folder. A complete place beats one that can merely start the window,
 * and the working directory wins a tie. With neither usable, the lists of missing names become the
 * error text.
 */
#include "app/data_folder.h"

#include "platform/error.h"
#include "platform/platform.h"
#include "reports/report_opener.h"

#include <string>
#include <system_error>
#include <vector>

namespace ruvex {

namespace {

namespace fs = std::filesystem;

// The window cannot start without the first two.
constexpr const char* data_files[] = {"language.xml", "vantrel_icon.ico", "vantrel_full_dark_logo_small.gif",
                                      "vantrel_full_dark_logo_small.png"};
constexpr std::size_t needed_to_start = 2;

struct place {
    fs::path folder; // empty: the working directory
    std::vector<std::string> missing;
    bool can_start = true;
};

place look_in(const fs::path& folder)
{
    place p{folder, {}, true};
    for (std::size_t i = 0; i < std::size(data_files); ++i) {
        std::error_code ec;
        // Looks at the entry itself and not through a link: a link counts as present whatever it
        // points to.
        if (fs::exists(fs::symlink_status(data_file(folder, data_files[i]), ec)))
            continue;
        p.missing.emplace_back(data_files[i]);
        if (i < needed_to_start)
            p.can_start = false;
    }
    return p;
}

std::string listed(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

std::string shown(const fs::path& folder)
{
    std::error_code ec;
    return platform::path_to_utf8(folder.empty() ? fs::current_path(ec) : folder);
}

} // namespace

fs::path find_data_folder(const fs::path& program_folder)
{
    const place here = look_in({});
    std::error_code ec;
    // One folder under two names is searched and reported once; a failed comparison gives false,
    // so both are searched.
    const bool same = program_folder.empty() || fs::equivalent(fs::current_path(ec), program_folder, ec);
    const place beside = same ? here : look_in(program_folder);
    // With a picture missing here and none missing beside the program, the program's folder is
    // taken, although this one could start the window.
    for (const place* p : {&here, &beside})
        if (p->missing.empty())
            return p->folder;
    for (const place* p : {&here, &beside})
        if (p->can_start)
            return p->folder;
    std::string message = "The data files are missing; they must be beside the program or in the working directory.";
    message += "\nMissing in the working directory (" + shown({}) + "): " + listed(here.missing);
    if (!same)
        message += "\nMissing beside the program (" + shown(program_folder) + "): " + listed(beside.missing);
    throw Error(message);
}

} // namespace ruvex
