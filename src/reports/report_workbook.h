#pragma once

// What the three reports share: a workbook written beside its target and
// renamed over it when complete, the link and vertical header formats, the
// banner row, the document properties and the hand-over to the spreadsheet
// program.

#include "reports/report_opener.h"

#include <xlsxwriter.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvex {

// Where the banner row puts its parts on one sheet; columns counted from 0.
struct banner_layout {
    lxw_col_t logo_col;
    // column ranges of row 1 merged empty; the last one ends at CW1
    std::vector<std::pair<lxw_col_t, lxw_col_t>> merges;
    lxw_row_t selected_row;
    lxw_col_t selected_col;
};

// How a sheet prints: landscape, gridlines off, the used columns only, its
// caption rows on every page. Rows and columns counted from 0.
struct print_layout {
    // caption rows repeated at the top of every page
    lxw_row_t header_first;
    lxw_row_t header_last;
    // the print area runs from A1 to this cell
    lxw_row_t last_row;
    lxw_col_t last_col;
    // a column repeated at the left of every page
    std::optional<lxw_col_t> repeated_col = std::nullopt;
    // pages across the width the sheet is scaled to fit; as many pages down as it needs
    uint16_t pages_wide = 1;
};

struct document_texts {
    std::string title;
    std::string subject;
    std::string keywords;
    std::string comments;
};

class report_workbook {
public:
    explicit report_workbook(std::filesystem::path target);
    // An unfinished workbook is dropped: nothing reaches the target path.
    ~report_workbook();
    report_workbook(const report_workbook&) = delete;
    report_workbook& operator=(const report_workbook&) = delete;

    // Throws Error when the name cannot be a sheet name of this workbook.
    lxw_worksheet* add_sheet(const std::string& name);
    lxw_format* add_format();

    // Row 1 of a sheet: height, empty merges, logo, link, selected cell.
    void write_banner(lxw_worksheet* sheet, const banner_layout& layout);
    void set_properties(const document_texts& texts);
    void set_printing(lxw_worksheet* sheet, const print_layout& layout);

    // Writes the workbook, puts it in place of the target and hands it over.
    void close_and_open(const report_opener& otworz);

    // Turns a libxlsxwriter return code into an Error naming the workbook.
    void check(lxw_error rc, std::string_view what) const;
    // The same for a cell: `what` is followed by the cell's name.
    void check_cell(lxw_error rc, std::string_view what, lxw_row_t row, lxw_col_t col) const;

    // A text cell; an empty or missing text gives a blank cell with the format
    // (or nothing without one).
    void write_text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, std::string_view text,
                    lxw_format* format = nullptr);
    void write_optional(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const std::optional<std::string>& text,
                        lxw_format* format = nullptr);
    void write_number(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, double value, lxw_format* format = nullptr);
    void write_blank(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, lxw_format* format);
    void merge(lxw_worksheet* sheet, lxw_row_t first_row, lxw_col_t first_col, lxw_row_t last_row, lxw_col_t last_col,
               std::string_view text, lxw_format* format);
    void set_columns(lxw_worksheet* sheet, lxw_col_t first, lxw_col_t last, double width);
    void set_row_height(lxw_worksheet* sheet, lxw_row_t row, double height);
    void comment(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, std::string_view text,
                 std::optional<std::pair<int, int>> box_px = std::nullopt);

    lxw_workbook* get() const { return workbook_; }
    const std::filesystem::path& target() const { return target_; }

    // horizontal left, bold, italic, 72 points
    lxw_format* format_do_url;
    // rotated 90 degrees, horizontal left, medium border all round
    lxw_format* pionowy_tekst;

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::string temporary_utf8_;
    lxw_workbook* workbook_ = nullptr;
    std::vector<std::string> sheet_names_;
    // The text a cell call needs NUL-terminated, reused from cell to cell.
    std::string scratch_;
    const char* terminated(std::string_view text);
};

// Column CW, the last column of every banner merge.
inline constexpr lxw_col_t banner_last_col = 100;

// The maker's comment line of the document properties.
std::string created_by_comment(bool with_software_path);

// A1 name of a cell, both counted from 0.
std::string cell_name(lxw_row_t row, lxw_col_t col);

} // namespace ruvex
