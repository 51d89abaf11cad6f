/*
 * Builds the input and runs the shared checks of the report tests. A language file with numbered
 * texts goes into a scratch working directory, so a cell's text tells which index the report
 * looked up. The sheet checks read a finished workbook back and compare its frame, captions and
 * column widths with what a test expects.
 */
#include "report_fixture.h"

#include "reports/report_workbook.h"

#include <fstream>

namespace ruvex::test {

namespace fs = std::filesystem;

std::string text_of_index(int index)
{
    return "T" + std::to_string(index);
}

void write_language(const fs::path& dir, const std::map<int, std::optional<std::string>>& changes)
{
    std::string xml = "<languages><menu><English>EN</English></menu><active>EN</active><texts>";
    for (int i = 1; i <= 57; ++i) {
        std::optional<std::string> text = text_of_index(i);
        // A key with nullopt differs from no key at all: without a key the text stays "T<i>", with
        // nullopt the element is not written.
        if (auto it = changes.find(i); it != changes.end())
            text = it->second;
        if (text)
            xml += "<text index=\"" + std::to_string(i) + "\"><EN>" + *text + "</EN></text>";
    }
    // The indexes 1 to 57 are done, so this pass adds just those outside, such as 60; taking all
    // changes here would write an index twice.
    for (const auto& [index, text] : changes)
        if ((index < 1 || index > 57) && text)
            xml += "<text index=\"" + std::to_string(index) + "\"><EN>" + *text + "</EN></text>";
    xml += "</texts></languages>";
    write_file(dir / "language.xml", xml);
}

std::pair<int, int> png_size(const fs::path& file)
{
    const std::string bytes = read_file(file);
    // The casts keep bytes from 0x80 up from turning negative and spoiling the other bits, and
    // at() throws when the file is too short to hold both sizes.
    auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(bytes.at(at)) << 24) | (static_cast<unsigned char>(bytes.at(at + 1)) << 16) |
               (static_cast<unsigned char>(bytes.at(at + 2)) << 8) | static_cast<unsigned char>(bytes.at(at + 3));
    };
    // signature (8), chunk length (4), "IHDR" (4), then width and height
    return {be32(16), be32(20)};
}

std::vector<std::string> file_names(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    return names;
}

void expect_texts_fit(const Sheet& s, int caption_row, int last_col, int last_row)
{
    for (int row : s.rows_with_cells()) {
        if (row <= caption_row || (last_row > 0 && row > last_row))
            continue;
        for (int col = 1; col <= last_col; ++col) {
            const std::string ref = column_letters(col) + std::to_string(row);
            const Cell c = s.cell(ref);
            if (!c.text || c.text->empty())
                continue;
            const double width = s.column_width(column_letters(col)).value_or(LXW_DEF_COL_WIDTH);
            // Wrapped text may take several lines, so the row height is compared, 15 points where
            // the row stores none; other text must fit the column on one line.
            if (s.style(ref).wrap)
                EXPECT_GE(s.row_height(row).value_or(15), lines_height(wrapped_lines(*c.text, width))) << ref;
            else
                EXPECT_LE(text_width(*c.text, s.style(ref).bold), width) << ref << ": " << *c.text;
        }
    }
}

void expect_table_sheet(const Xlsx& book, const table_sheet_expect& e)
{
    SCOPED_TRACE(e.sheet);
    const Sheet s = book.sheet(e.sheet);
    EXPECT_EQ(s.autofilter(), e.filter);
    EXPECT_EQ(s.frozen_at(), e.frozen);
    // the banner's merge, and the note's in the row above the captions when
    // it is wider than column A
    const std::vector<std::string> merges = s.merges();
    ASSERT_FALSE(merges.empty());
    EXPECT_EQ(merges[0], "E1:CW1");
    // rfind with position 0 tests for a prefix: with the captions in row 4, a further merge must
    // start with "A3:".
    for (std::size_t k = 1; k < merges.size(); ++k)
        EXPECT_EQ(merges[k].rfind("A" + std::to_string(e.header_row - 1) + ":", 0), 0u) << merges[k];
    EXPECT_FALSE(s.hyperlink("E1").empty());
    EXPECT_EQ(s.pictures().size(), 1u);
    const pugi::xml_node setup = s.xml().child("worksheet").child("pageSetup");
    EXPECT_STREQ(setup.attribute("orientation").value(), "landscape");
    EXPECT_EQ(setup.attribute("paperSize").as_int(), 9); // A4
    for (std::size_t k = 0; k < e.headers.size(); ++k)
        EXPECT_TRUE(s.cell(column_letters(static_cast<int>(k) + 1) + std::to_string(e.header_row))
                        .is_text(text_of_index(e.headers[k])))
            << "column " << k + 1;
}

ReportTest::ReportTest() : opener([this](const fs::path& workbook) { opened.push_back(workbook); })
{
    write_language(workdir.path());
}

} // namespace ruvex::test
