#pragma once

#include "support/fixtures.h"
#include "support/xlsx_reader.h"

#include "platform/platform.h"
#include "reports/report_opener.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ruvex::test {

// Text of every report index in the tests' language file: "T<index>".
std::string text_of_index(int index);

// Writes language.xml into `dir` with "T<index>" for 1 to 57; `changes` sets
// other texts (also beyond 57), a nullopt leaves the index out.
void write_language(const std::filesystem::path& dir, const std::map<int, std::optional<std::string>>& changes = {});

// Width and height in pixels of a PNG file.
std::pair<int, int> png_size(const std::filesystem::path& file);

// Every file name in a folder.
std::vector<std::string> file_names(const std::filesystem::path& dir);

// What a sheet of one table below the banner (add_table_sheet) shows.
struct table_sheet_expect {
    std::string sheet, filter, frozen;
    int header_row;           // counted from 1
    std::vector<int> headers; // text indexes, from column A
};
// Checks the sheet's frame: autofilter, frozen panes, banner merge, link and
// picture, the captions in "T<index>" form, A4 landscape print.
void expect_table_sheet(const Xlsx& book, const table_sheet_expect& e);

// Every text below the caption row `caption_row` (from 1) of a table sheet
// shows whole: as wide as its column at most, or wrapped in it, its row as
// high as its lines. The columns up to `last_col` and the rows up to
// `last_row` (from 1, 0 for all) are looked at.
void expect_texts_fit(const Sheet& s, int caption_row, int last_col, int last_row = 0);

// A working directory with the data files and the tests' language file, an
// output folder, and an opener that records instead of starting a program.
class ReportTest : public ::testing::Test {
protected:
    ReportTest();

    std::string target(const std::string& name = "report.xlsx") const
    {
        return platform::path_to_utf8(out.path() / platform::path_from_utf8(name));
    }

    ScopedWorkdir workdir;
    TempDir out;
    std::vector<std::filesystem::path> opened;
    report_opener opener;
};

} // namespace ruvex::test
