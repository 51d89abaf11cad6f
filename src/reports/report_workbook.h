#pragma once

// What the three reports share: a workbook written beside its target and
// renamed over it when complete, the link and vertical header formats, the
// banner row, the document properties and the hand-over to the spreadsheet
// program.

#include "backup/abb_backups.h"
#include "backup/backup_progress.h"
#include "backup/records.h"
#include "lang/language.h"
#include "platform/error.h"
#include "platform/platform.h"
#include "reports/report_opener.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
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

// How a sheet prints: A4 landscape, gridlines off, the used columns only, its
// caption rows on every page, its text at 7 points at least (a fitted sheet
// gets as many pages across as that needs). Rows and columns counted from 0.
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
    // a fixed scale in percent instead of the fit: a fitted print drops the
    // manual breaks in Excel
    std::optional<uint16_t> scale = std::nullopt;
    // manual page breaks above these rows and left of these columns, ascending
    std::vector<lxw_row_t> row_breaks = {};
    std::vector<lxw_col_t> col_breaks = {};
};

// What an A4 landscape page holds inside the default margins, in points.
inline constexpr double page_width_points = 841.9 - 2 * 0.7 * 72;
inline constexpr double page_height_points = 595.3 - 2 * 0.75 * 72;

// Points a column of `width` characters takes, as the spreadsheet counts its pixels.
double column_points(double width);

// A sheet that holds one table below the banner row: the captions in row
// `caption_row` with an autofilter over them, a width per column, an optional
// note in column A of the row above the captions, and the panes frozen below
// the captions. Rows are written top to bottom, so a streamed workbook takes it.
struct table_sheet_layout {
    std::string name;
    lxw_row_t caption_row = 1;
    std::vector<std::string> captions;
    std::vector<double> widths = {}; // one per caption
    // the lines the tallest caption wraps onto, for the caption row's height
    std::size_t caption_lines = 1;
    lxw_format* caption_format = nullptr;
    std::string note; // empty for none
    // the text of the language file the name is, named by an error about it
    std::optional<int> name_text = std::nullopt;
};

// The width a text takes in the default font, in the units of column widths
// (the width of a digit); bold a little wider. An upper bound of the font's
// own measures, by kind of character.
double text_width(std::string_view text, bool bold = false);

// The lines a text wraps onto in a column `width` wide: at its blanks, a word
// longer than a line over lines of its own, a line end starting a new line.
std::size_t wrapped_lines(std::string_view text, double width, bool bold = false);

// How wide a column may grow: from `least`, as wide as its caption and the
// texts of its cells, up to `most`; a text wider than that wraps.
struct column_bounds {
    double least;
    double most = 40;
};

// The widest text seen in each column of a table, in the units of column
// widths: measured as the rows are found, so that a streamed sheet knows its
// widths before its first row without holding its rows.
class text_widths {
public:
    void see(std::size_t col, std::string_view text, bool bold = false);
    double operator[](std::size_t col) const { return col < widest_.size() ? widest_[col] : 0; }

private:
    std::vector<double> widest_;
};

// Widths for a row of captions over filter buttons and the cells below: each
// column as wide as its caption and its widest cell need, within its bounds;
// a caption wider than that wraps, its longest word still whole, and so do
// the cells of a column whose widest text does not fit (`wraps`). `lines` is
// what the tallest caption wraps onto.
struct column_fit {
    std::vector<double> widths;
    std::vector<bool> wraps;
    std::size_t lines = 1;
};
column_fit fit_columns(const std::vector<std::string>& captions, const std::vector<column_bounds>& bounds,
                       const text_widths& cells = {}, bool bold = true);

// The height in points of a row showing that many lines of the default font.
inline double lines_height(std::size_t lines)
{
    return 15.0 * static_cast<double>(std::max<std::size_t>(lines, 1));
}

struct document_texts {
    std::string title;
    std::string subject;
    std::string keywords;
    std::string comments;
};

// A sheet name that is a text of the language file.
struct sheet_name_source {
    std::string language_file;
    int index;
};

// Why `names` cannot name the sheets of one workbook, by the library's rules
// (length, characters, apostrophes, a name taken twice in any letter case):
// the first name that cannot, and why; nothing when all can.
std::optional<std::pair<std::size_t, std::string>> sheet_names_problem(const std::vector<std::string>& names);

// The error for a sheet name of the language file that cannot be used.
Error unusable_sheet_name(const sheet_name_source& source, const std::string& name, const std::string& why);

// Where the cells of a workbook wait for the close.
enum class cell_storage {
    // every cell held in memory until the close (the default); sheets may be
    // written in any order
    in_memory,
    // each row goes to a temporary file when the next row begins, so memory
    // stays flat however many rows; every sheet must be written top to bottom,
    // a row once left is never written again, and a merge down a column is
    // stored with merge_down on its last row
    streamed,
};

class report_workbook {
public:
    // Throws Error when the target may not be replaced: something that exists
    // and is not a regular file, or one of the programs' data files. A link
    // in the target's place is followed: the workbook replaces the file it
    // names. The banner picture comes from `data_folder` (data_file).
    explicit report_workbook(std::filesystem::path target, cell_storage storage = cell_storage::in_memory,
                             std::filesystem::path data_folder = {});
    // An unfinished workbook is dropped: nothing reaches the target path.
    ~report_workbook();
    report_workbook(const report_workbook&) = delete;
    report_workbook& operator=(const report_workbook&) = delete;

    // Throws Error when the name cannot be a sheet name of this workbook,
    // naming the language file and the text `language_text` when the name is
    // one (the language file of the data folder), else the workbook.
    lxw_worksheet* add_sheet(const std::string& name, std::optional<int> language_text = std::nullopt);
    lxw_format* add_format();

    // Row 1 of a sheet: height, empty merges, logo, link, selected cell.
    void write_banner(lxw_worksheet* sheet, const banner_layout& layout);
    // A sheet of one table (see table_sheet_layout), its banner merged from E1.
    lxw_worksheet* add_table_sheet(const table_sheet_layout& layout);
    void set_properties(const document_texts& texts);
    void set_printing(lxw_worksheet* sheet, const print_layout& layout);

    // Writes the workbook beside the target, checks it (a readable ZIP whose
    // parts are not empty), puts it in place of the target with the mode of
    // the file it replaces, and hands it over. Anything short of that leaves
    // the target as it was. A stop that `progress` is asked for while the
    // library closes the workbook (which cannot be interrupted) is honoured
    // after the close: the target stays as it was (work_cancelled).
    void close_and_open(const report_opener& open_workbook, const backup_progress& progress = {});

    // Where the cells written next come from (backup, member and line), named
    // by every error about them instead of the workbook; no entry for none.
    void set_source(error_place source) { source_ = std::move(source); }

    // Turns a libxlsxwriter return code into an Error naming the workbook.
    void check(lxw_error rc, std::string_view what) const;
    // The same for a cell: `what` is followed by the cell's name; a row of a
    // streamed sheet written after a later one is named as out of order.
    void check_cell(lxw_error rc, std::string_view what, lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col) const;

    // A text cell; an empty or missing text gives a blank cell with the format
    // (or nothing without one).
    void write_text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, std::string_view text,
                    lxw_format* format = nullptr);
    void write_optional(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const std::optional<std::string>& text,
                        lxw_format* format = nullptr);
    // A number cell; INF and NAN, which no reader takes as a number, are written
    // as the text "#NUM!", as a spreadsheet shows a result it cannot hold.
    void write_number(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, double value, lxw_format* format = nullptr);
    void write_blank(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, lxw_format* format);
    // A date and time cell (a number with a date format, so that it sorts).
    void write_time(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const timestamp& time, lxw_format* format);
    void merge(lxw_worksheet* sheet, lxw_row_t first_row, lxw_col_t first_col, lxw_row_t last_row, lxw_col_t last_col,
               std::string_view text, lxw_format* format);
    // Streamed sheets only: merges column `col` from `first_row` down to the
    // current row `last_row`, whose cells above were written already (with the
    // same format); the values there stay as written.
    void merge_down(lxw_worksheet* sheet, lxw_row_t first_row, lxw_row_t last_row, lxw_col_t col, lxw_format* format);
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
    std::filesystem::path data_folder_;
    struct number_fix {
        std::size_t sheet;
        lxw_row_t row;
        lxw_col_t col;
        double value;
    };
    [[noreturn]] void fail(std::string_view what) const;
    void check_row_order(lxw_error rc, std::string_view what, lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col) const;
    void check_text_length(std::string_view text, std::string_view what, lxw_row_t row, lxw_col_t col) const;
    std::size_t sheet_index(lxw_worksheet* sheet) const;
    void verify_and_fix_written();

    // The library anchors pictures at the close from the row heights it still
    // holds; a streamed sheet has none left, so the anchors are set again here
    // from the heights this workbook gave.
    void anchor_pictures_in_file();

    cell_storage storage_;
    // per sheet in the order added: the rows given a height, in points, and
    // whether the sheet holds a picture (the banner)
    struct sheet_layout {
        std::vector<std::pair<lxw_row_t, double>> heights;
        bool picture = false;
        // column widths given, by column; the others are of the default width
        std::map<lxw_col_t, double> widths;
    };
    std::vector<sheet_layout> layouts_;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::string temporary_utf8_;
    // removed by a signal that ends the program while it is being written
    platform::staged_file staged_;
    lxw_workbook* workbook_ = nullptr;
    std::vector<std::string> sheet_names_;
    std::vector<lxw_worksheet*> sheets_;
    error_place source_;
    // the picture's bytes, read once and kept until the workbook is written
    std::string logo_;
    // numbers whose text as the library writes it does not read back the same
    std::vector<number_fix> number_fixes_;
    // The text a cell call needs NUL-terminated and valid in XML, reused from
    // cell to cell.
    std::string scratch_;
    const char* terminated(std::string_view text);
    // the note above a table's captions, wrapped, made on first use
    lxw_format* note_format_ = nullptr;
    void write_note(lxw_worksheet* sheet, lxw_row_t row, const table_sheet_layout& layout);
};

// Why the workbook file just written at `file` with `sheets` sheets may not
// replace its target: the archive unreadable, a part missing or empty (a full
// disk leaves empty parts behind a successful close). Empty when it may.
std::string written_workbook_fault(const std::filesystem::path& file, std::size_t sheets);

// The text as a workbook can carry it: a byte that is no UTF-8 is decoded in
// the controller's code page as the backup's texts are (U+FFFD where the code
// page has no character), characters XML does not allow and a literal "_x"
// escape are written in the spreadsheet's own "_xHHHH_" form.
std::string workbook_text(std::string_view text);

// The same for names the spreadsheet does not unescape (sheet names, document
// properties): forbidden characters become U+FFFD.
std::string workbook_name(std::string_view text);

// The most characters a cell or a comment holds.
inline constexpr std::size_t max_cell_characters = 32767;

// Number of characters (code points) of a UTF-8 text; a stray byte counts one.
std::size_t character_count(std::string_view text);

// True when the file opens as a ZIP archive holding a workbook's parts.
bool is_workbook(const std::filesystem::path& file);

// Throws Error when the target exists and is not a regular file, or is one
// of the programs' data files (in `data_folder`, see data_file).
void refuse_unreplaceable_target(const std::filesystem::path& target, const std::filesystem::path& data_folder = {});

// Throws Error when the target is a backup of the listed folder (an entry of
// the list, a file inside one, a ZIP or TAR file right in the folder, which
// the next listing would read, or a folder backup the listing left out as
// damaged), compared with every link followed.
void refuse_backup_target(const std::filesystem::path& target, const std::string& folder,
                          const std::vector<rekord_backupu>& backups);

// A sheet naming each backup left out of the report and why, so a workbook
// written without them does not pass for the whole line; none when no backup
// was left out. `caption` formats the caption row.
void write_left_out_sheet(report_workbook& book, language& texts, const std::vector<left_out_backup>& left_out,
                          lxw_format* caption);

// Column CW, the last column of every banner merge.
inline constexpr lxw_col_t banner_last_col = 100;

// The maker's comment line of the document properties.
std::string created_by_comment(bool with_software_path);

// A1 name of a cell, both counted from 0.
std::string cell_name(lxw_row_t row, lxw_col_t col);

// The rows a sheet has.
inline constexpr std::size_t sheet_row_limit = 1'048'576;
static_assert(sheet_row_limit == LXW_ROW_MAX);

// A table that may take more rows than one sheet has: below its head rows
// (banner, note, captions) each sheet holds what is left of the sheet's rows,
// and the rest goes on to further sheets of its kind, "Lines (2)",
// "Lines (3)", ..., each with the head rows again.
struct continued_table {
    std::string name;
    // below the head rows, all sheets together
    std::size_t rows = 0;
    lxw_row_t head_rows = 2;
    // rows a sheet has; fewer only to test the continuation
    std::size_t sheet_rows = sheet_row_limit;

    // at least one, for a table without rows too
    std::size_t sheets() const;
    // "Lines", "Lines (2)", ...; `part` counted from 0
    std::string sheet_name(std::size_t part) const;
};

// One line for each table that goes on to further sheets, in the order of
// `tables`: "Lines: 1048600 rows, continued on Lines (2)", with the text
// `continued_on` of the language file. Where the lines are written below the
// rows of one of the tables, `holder` names it: its rows grow by the lines and,
// when there is one, by `lead_rows` before them (a blank row, a caption), so
// that its own sheets count them.
std::vector<std::string> continuation_notes(std::vector<continued_table>& tables, const std::string& continued_on,
                                            std::optional<std::size_t> holder = std::nullopt,
                                            std::size_t lead_rows = 0);

// Writes a continued table top to bottom: `begin` adds a sheet of the name
// given with its head rows, `end` finishes it (its printing) given the last
// row written on it.
class continued_writer {
public:
    using begin_sheet = std::function<lxw_worksheet*(const std::string& name)>;
    using end_sheet = std::function<void(lxw_worksheet* sheet, lxw_row_t last_row)>;

    continued_writer(continued_table table, begin_sheet begin, end_sheet end);

    // The sheet and row of the table's next row; a full sheet is finished and
    // the next one begun. More rows than the table was given are a fault of ours.
    std::pair<lxw_worksheet*, lxw_row_t> next_row();
    // Finishes the last sheet, the first one begun when the table has no rows;
    // fewer rows than the table was given are a fault of ours too.
    void finish();

private:
    continued_table table_;
    begin_sheet begin_;
    end_sheet end_;
    std::size_t written_ = 0;
    std::size_t part_ = 0;
    lxw_worksheet* sheet_ = nullptr;
    lxw_row_t row_ = 0;
};

// A table whose rows are made twice by the same code, first measured and
// then written, so that its columns fit their texts (fit_columns) in a
// streamed workbook without its rows held. Cells of a column that wraps get
// the wrapped format, and every row holding cells in that format the height
// of their lines (a spreadsheet program need not grow a row for them).
class fitted_table {
public:
    fitted_table(report_workbook& book, std::vector<column_bounds> bounds, lxw_format* wrapped);

    // Ends the measuring: the rows that follow go to the table's sheets (see
    // continued_writer), each a table sheet as `layout` says with the widths
    // and caption lines that its captions and the texts seen need, printed as
    // `print` says down to its last row.
    void write_sheets(continued_table table, table_sheet_layout layout, print_layout print);
    bool measuring() const { return !out_; }

    // Starts the table's next row; the cells below go to it.
    void next_row();
    void text(lxw_col_t col, std::string_view text, lxw_format* format = nullptr);
    void optional(lxw_col_t col, const std::optional<std::string>& text, lxw_format* format = nullptr);
    // numbers are not measured: their columns keep their least widths
    void number(lxw_col_t col, double value, lxw_format* format = nullptr);
    // Where the current row is written; nothing while measuring.
    lxw_worksheet* sheet() const { return sheet_; }
    lxw_row_t row() const { return row_; }
    // Gives the last row its height and finishes the sheets written.
    void finish();

private:
    void end_row();

    report_workbook& book_;
    std::vector<column_bounds> bounds_;
    lxw_format* wrapped_;
    text_widths seen_;
    column_fit fit_;
    std::optional<continued_writer> out_;
    lxw_worksheet* sheet_ = nullptr;
    lxw_row_t row_ = 0;
    // the most lines a cell of the current row wraps onto
    std::size_t lines_ = 1;
};

} // namespace ruvex
