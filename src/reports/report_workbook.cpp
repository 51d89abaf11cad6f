/*
 * Builds a report's workbook with libxlsxwriter in a temporary file beside the target, and renames
 * it over the target only after the closed archive has been read back and corrected. A report adds
 * sheets, writes cells and print settings, then calls close_and_open last; if it leaves earlier by
 * an exception, the destructor removes the temporary file and the old workbook stays. Widths,
 * heights and pictures of the sheets are remembered beside the library's own data for the print
 * scaling and the picture anchors. Further helpers measure text, fit columns and spread long
 * tables over several sheets.
 */
#include "reports/report_workbook.h"

#include "backup/zip_reader.h"
#include "platform/error.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "text/text.h"

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <tuple>

namespace ruvex {

namespace fs = std::filesystem;

namespace {

const char* const logo_file = "vantrel_full_dark_logo_small.png";

// Below 0x20 only TAB, LF and CR pass. A vertical tab (0x0B), for example, fails here and is
// escaped or replaced by valid_xml.
bool allowed_in_xml(char32_t cp)
{
    return cp >= 0x20 ? cp != 0xFFFE && cp != 0xFFFF : cp == '\t' || cp == '\n' || cp == '\r';
}

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "_xHHHH_" at `at`, which the spreadsheet would read as one character.
bool escape_at(std::string_view text, std::size_t at)
{
    // The length test comes first, so that at + 6 stays inside the text. That `at` holds the
    // underscore itself is the caller's part.
    if (text.size() - at < 7 || text[at + 1] != 'x' || text[at + 6] != '_')
        return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at + 2),
                       text.begin() + static_cast<std::ptrdiff_t>(at + 6), is_hex_digit);
}

// Nothing to change: printable ASCII, TAB, LF, CR, no underscore.
bool plain_text(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x80 && b != '_' && (b >= 0x20 || b == '\t' || b == '\n' || b == '\r');
    });
}

// With `escape`, a character XML cannot hold becomes its _xHHHH_ form, so 0x01 gives _x0001_. Text
// that already looks like such a form gets its first underscore escaped: _x0041_ is stored as
// _x005F_x0041_ and shows as it was written, not as the letter A. Without `escape`, forbidden
// characters become U+FFFD and underscores stay as they are.
std::string valid_xml(std::string_view text, bool escape)
{
    if (plain_text(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        const std::optional<char32_t> cp = next_code_point(text, i);
        if (!cp) {
            // a stray byte, as a name from a file system or an archive holds
            // it: read in the code page the modules are written in
            ++i;
            std::string decoded;
            try {
                decoded = platform::decode_ansi(text.substr(at, 1));
            } catch (const Error&) {
            }
            std::size_t k = 0;
            const std::optional<char32_t> one = decoded.empty() ? std::nullopt : next_code_point(decoded, k);
            // Only a decoding into exactly one permitted character is kept; an empty one, as after
            // an Error, ends as U+FFFD.
            if (!one || k != decoded.size() || !allowed_in_xml(*one))
                decoded = "\xEF\xBF\xBD";
            out += decoded;
            continue;
        }
        if (!allowed_in_xml(*cp)) {
            if (escape) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "_x%04X_", static_cast<unsigned>(*cp));
                out += hex;
            } else {
                out += "\xEF\xBF\xBD";
            }
        } else if (escape && *cp == '_' && escape_at(text, at)) {
            out += "_x005F_";
        } else {
            out.append(text.substr(at, i - at));
        }
    }
    return out;
}

// zip_discard drops changes not yet written. A function that wants its changes kept has to call
// zip_close itself and then release the pointer.
struct zip_closer {
    void operator()(zip_t* za) const { zip_discard(za); }
};

// Why an opened workbook archive with `sheets` sheets is not whole; empty when it is.
std::string fault_of_written(zip_t* za, std::size_t sheets)
{
    // The sheet parts are numbered from 1: a workbook of 3 sheets needs sheet1.xml, sheet2.xml and
    // sheet3.xml.
    std::vector<std::string> needed = {"[Content_Types].xml", "xl/workbook.xml"};
    for (std::size_t i = 1; i <= sheets; ++i)
        needed.push_back("xl/worksheets/sheet" + std::to_string(i) + ".xml");
    for (const std::string& name : needed)
        if (zip_name_locate(za, name.c_str(), 0) < 0)
            return name + " is missing";
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // The size means something only when libzip has set its flag in `valid`; an entry without
        // a known size counts as empty.
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            st.size == 0)
            return std::string(st.valid & ZIP_STAT_NAME ? st.name : "a part") + " is empty";
    }
    return {};
}

// The whole text of one member and its index; nothing when it cannot be read.
std::optional<std::pair<zip_uint64_t, std::string>> read_member(zip_t* za, const std::string& name)
{
    const zip_int64_t index = zip_name_locate(za, name.c_str(), 0);
    zip_stat_t st;
    if (index < 0 || zip_stat_index(za, static_cast<zip_uint64_t>(index), 0, &st) != 0)
        return std::nullopt;
    zip_file_t* file = zip_fopen_index(za, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(st.size), '\0');
    const zip_int64_t got = zip_fread(file, text.data(), st.size);
    zip_fclose(file);
    // A short read gives nothing rather than a cut text, which the callers would otherwise write
    // back into the workbook.
    if (got != static_cast<zip_int64_t>(st.size))
        return std::nullopt;
    return std::pair{static_cast<zip_uint64_t>(index), std::move(text)};
}

// Puts `text` in place of a member when the archive is closed; `text` must live until then.
bool replace_member(zip_t* za, zip_uint64_t index, const std::string& text)
{
    zip_source_t* source = zip_source_buffer(za, text.data(), text.size(), 0);
    if (!source || zip_file_replace(za, index, source, 0) != 0) {
        // The archive takes over the source only when the replacement succeeds. After a failure it
        // still belongs to this function; freeing a null source does nothing.
        zip_source_free(source);
        return false;
    }
    // The default level, as the library writes its parts: libzip 1.7 would
    // otherwise deflate at its highest level, several times slower. (It
    // ignores a level given with ZIP_CM_DEFLATE for a member already deflated.)
    return zip_set_file_compression(za, index, ZIP_CM_DEFAULT, 6) == 0;
}

} // namespace

std::string workbook_text(std::string_view text)
{
    return valid_xml(text, true);
}

// Sheet names and document properties take this form, while cell texts and comments take
// workbook_text. A sheet name must be converted the same way for its check and for adding the
// sheet, or the name checked would not be the name used.
std::string workbook_name(std::string_view text)
{
    return valid_xml(text, false);
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "żó" has four bytes and gives
// 2.
std::size_t character_count(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A file that is missing or is no ZIP archive leaves the pointer null and gives false, not an
// error. The two parts asked for tell a workbook from another ZIP file, such as a zipped backup.
bool is_workbook(const fs::path& file)
{
    int err = 0;
    std::unique_ptr<zip_t, zip_closer> za(zip_open(platform::path_to_utf8(file).c_str(), ZIP_RDONLY, &err));
    return za && zip_name_locate(za.get(), "[Content_Types].xml", 0) >= 0 &&
           zip_name_locate(za.get(), "xl/workbook.xml", 0) >= 0;
}

// A target that does not exist yet passes: its status is "not found", and equivalent reports false
// through the error code. A folder or a device throws, and so does a data file reached under
// another name or through a link.
void refuse_unreplaceable_target(const fs::path& target, const fs::path& data_folder)
{
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    if (fs::exists(status) && !fs::is_regular_file(status))
        throw Error(platform::path_to_utf8(target) + ": not a regular file, not replaced by a workbook");
    for (const char* name : settings::data_files)
        if (fs::equivalent(target, data_file(data_folder, name), ec))
            throw Error(platform::path_to_utf8(target) + ": is the data file " + name + ", not replaced by a workbook");
}

// Throws when writing the target would replace a backup, put a file inside one, or add an archive
// the next listing would take for one. With the folder C and a listed backup folder C/R1, the
// target C/R1/a.xlsx is refused; C/out/a.xlsx passes when `out` is not listed and holds no
// system.xml. A folder whose final path cannot be found ends the check without a refusal.
void refuse_backup_target(const fs::path& target, const std::string& folder, const std::vector<rekord_backupu>& backups)
{
    const fs::path folder_path = platform::path_from_utf8(folder);
    const std::optional<fs::path> root = platform::final_path(folder_path);
    if (!root)
        return;
    // Paths compared with every link followed: a backup listed through a link
    // is the file or folder the link names.
    const fs::path where = platform::weakly_final_path(platform::link_destination(target));
    const auto refuse = [&] {
        throw Error(platform::path_to_utf8(target) + ": is a backup of the listed folder " + folder +
                    ", not replaced by a workbook");
    };
    // Compares the last four characters in lower case, so "R1.ZIP" counts as an archive; a name
    // shorter than four has no extension here.
    const auto archive_name = [](const std::string& name) {
        const std::string extension = name.size() >= 4 ? ascii_lower(name.substr(name.size() - 4)) : "";
        return extension == ".zip" || extension == ".tar";
    };
    // a new ZIP or TAR file right in the folder, which the next listing would read
    if (where.parent_path() == *root && archive_name(platform::path_to_utf8(where.filename())))
        refuse();
    std::error_code ec;
    for (fs::directory_iterator it(folder_path, ec), end; !ec && it != end; it.increment(ec)) {
        // only a link needs the system to say where it leads (an open per
        // entry would be slow on a network share)
        std::error_code link_ec;
        const std::optional<fs::path> entry = it->is_symlink(link_ec)
                                                  ? platform::final_path(it->path())
                                                  : std::optional<fs::path>(*root / it->path().filename());
        if (!entry || !platform::path_within(where, *entry))
            continue;
        // The listing knows a linked backup by the link's own name, so the name comes from the
        // folder entry, while the place compared above is where the link leads.
        const std::string name = platform::path_to_utf8(it->path().filename());
        const bool listed =
            std::any_of(backups.begin(), backups.end(), [&](const rekord_backupu& b) { return b.entry_name == name; });
        // A folder backup the listing left out as damaged is a backup still.
        std::error_code type_ec;
        if (listed || archive_name(name) || fs::exists(*entry / "system.xml", type_ec))
            refuse();
    }
}

// The link is followed before anything else, so target_ is the real file and the temporary file
// lies in that file's folder, where the closing rename stays within one folder. A target that may
// not be replaced is refused before the library creates anything.
report_workbook::report_workbook(std::filesystem::path target, cell_storage storage, std::filesystem::path data_folder)
    : data_folder_(std::move(data_folder)), storage_(storage), target_(platform::link_destination(target)),
      temporary_(platform::temporary_beside(target_)), temporary_utf8_(platform::path_to_utf8(temporary_)),
      staged_(temporary_)
{
    refuse_unreplaceable_target(target_, data_folder_);
    // The library would say it on stderr itself, and only at the close.
    platform::check_can_create_beside(target_);

    // The library stages the parts in temporary files; in the target's own
    // folder, a full system temporary folder cannot empty them, and what the
    // target's file system lacks shows before the old file is replaced.
    std::string staging = platform::path_to_utf8(temporary_.parent_path());
    lxw_workbook_options options{};
    options.tmpdir = staging.data();
    // A streamed workbook holds one row of a sheet at a time and lets it go when a later row
    // begins, so its rows must be written top to bottom. The in-memory form takes cells in any
    // order.
    options.constant_memory = storage == cell_storage::streamed ? LXW_TRUE : LXW_FALSE;
    workbook_ = workbook_new_opt(temporary_utf8_.c_str(), &options);
    if (!workbook_)
        throw Error({platform::path_to_utf8(target_)}, "cannot create the workbook (out of memory?)");

    format_do_url = add_format();
    format_set_align(format_do_url, LXW_ALIGN_LEFT);
    format_set_bold(format_do_url);
    format_set_italic(format_do_url);
    format_set_font_size(format_do_url, 72);

    pionowy_tekst = add_format();
    format_set_rotation(pionowy_tekst, 90);
    format_set_align(pionowy_tekst, LXW_ALIGN_LEFT);
    format_set_border(pionowy_tekst, LXW_BORDER_MEDIUM);
}

// workbook_ is null once close_and_open has taken it, and then only the temporary file is left to
// remove. After a successful rename nothing lies under that name any more; the error code keeps
// the removal from throwing out of a destructor.
report_workbook::~report_workbook()
{
    if (workbook_) {
        // The library closes a streamed sheet's temporary file only when the
        // workbook is closed, not when it is freed after a failure: the file
        // handle would stay open, and on Windows (where the file goes away
        // only once closed) the file beside the target until the program ends.
        lxw_worksheet* sheet = nullptr;
        LXW_FOREACH_WORKSHEET(sheet, workbook_)
        {
            if (sheet->optimize_tmpfile) {
                std::fclose(sheet->optimize_tmpfile);
                sheet->optimize_tmpfile = nullptr;
                sheet->file = nullptr;
            }
        }
        lxw_workbook_free(workbook_);
    }
    std::error_code ec;
    std::filesystem::remove(temporary_, ec);
}

// Names the place in source_ when an entry is set there, otherwise the workbook. It does not
// return, which check and check_row_order rely on.
void report_workbook::fail(std::string_view what) const
{
    throw Error(source_.entry ? source_ : error_place{platform::path_to_utf8(target_)}, std::string(what));
}

// On a streamed sheet the index code can also mean a row out of order, so cell writes and row
// heights go through check_row_order before they come here.
void report_workbook::check(lxw_error rc, std::string_view what) const
{
    if (rc == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)
        fail(std::string(what) + ": past the last row or column of a sheet (1,048,576 rows, 16,384 columns)");
    if (rc != LXW_NO_ERROR)
        fail(std::string(what) + ": " + lxw_strerror(rc));
}

// The byte count is never below the character count, so the characters are counted only for a text
// whose bytes exceed the limit. Callers pass the escaped text: a control character written as
// _x0001_ counts as seven.
void report_workbook::check_text_length(std::string_view text, std::string_view what, lxw_row_t row,
                                        lxw_col_t col) const
{
    if (text.size() > max_cell_characters && character_count(text) > max_cell_characters)
        fail(std::string(what) + cell_name(row, col) + ": " + std::to_string(character_count(text)) +
             " characters, more than a cell holds (32,767)");
}

void report_workbook::check_cell(lxw_error rc, std::string_view what, lxw_worksheet* sheet, lxw_row_t row,
                                 lxw_col_t col) const
{
    // the message is built only for a failure: this runs for every cell
    if (rc == LXW_NO_ERROR)
        return;
    check_row_order(rc, std::string(what) + cell_name(row, col), sheet, row, col);
    check(rc, std::string(what) + cell_name(row, col));
}

// Returns without a word when the error is not of this kind, so the caller has to call check
// afterwards. The library counts rows from 0 and the message from 1: row 4 written after row 9 is
// reported as row 5 after row 10.
void report_workbook::check_row_order(lxw_error rc, std::string_view what, lxw_worksheet* sheet, lxw_row_t row,
                                      lxw_col_t col) const
{
    // A streamed sheet refuses a row above the one it holds with the code of
    // a cell past the sheet's end; inside the sheet it is a row out of order.
    if (rc != LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE || storage_ != cell_storage::streamed || row >= LXW_ROW_MAX ||
        col >= LXW_COL_MAX || !sheet->optimize_row || row >= sheet->optimize_row->row_num)
        return;
    fail(std::string(what) + ": row " + std::to_string(row + 1) + " of the sheet \"" + sheet->name +
         "\" written after row " + std::to_string(sheet->optimize_row->row_num + 1) +
         ", out of order (a fault of this program, not of its input: the rows of a streamed sheet go top to bottom)");
}

// The pointer leads into scratch_ and holds only until the next call, so it has to be handed to
// the library before another text is converted. Reusing one buffer spares an allocation for most
// cells; plain text is copied into it directly.
const char* report_workbook::terminated(std::string_view text)
{
    if (plain_text(text))
        scratch_.assign(text);
    else
        scratch_ = workbook_text(text);
    return scratch_.c_str();
}

// The position serves both sheets_ and layouts_, and plus one it is the number in the sheet's part
// name. A sheet that add_sheet did not create gives sheets_.size(), which is past the end of
// layouts_.
std::size_t report_workbook::sheet_index(lxw_worksheet* sheet) const
{
    return static_cast<std::size_t>(std::find(sheets_.begin(), sheets_.end(), sheet) - sheets_.begin());
}

namespace {

std::optional<std::string> sheet_name_problem(lxw_workbook* workbook, const std::string& name)
{
    if (name.empty())
        return "it is empty";
    // The library checks length, characters, apostrophes and (ignoring case)
    // names already taken.
    const lxw_error rc = workbook_validate_sheet_name(workbook, workbook_name(name).c_str());
    if (rc != LXW_NO_ERROR)
        return std::string(lxw_strerror(rc));
    return std::nullopt;
}

struct workbook_freer {
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};

} // namespace

// Returns the index of the first unusable name with the reason, or nothing. Each accepted name is
// added to the scratch workbook so that later names are checked against it: for {"A", "a"} the
// answer has index 1.
std::optional<std::pair<std::size_t, std::string>> sheet_names_problem(const std::vector<std::string>& names)
{
    // a workbook that is never closed writes no file
    std::unique_ptr<lxw_workbook, workbook_freer> scratch(workbook_new("scratch.xlsx"));
    if (!scratch)
        throw Error("cannot check sheet names (out of memory?)");
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (const auto why = sheet_name_problem(scratch.get(), names[i]))
            return std::pair{i, *why};
        workbook_add_worksheet(scratch.get(), workbook_name(names[i]).c_str());
    }
    return std::nullopt;
}

Error unusable_sheet_name(const sheet_name_source& source, const std::string& name, const std::string& why)
{
    return Error({source.language_file},
                 "text " + std::to_string(source.index) + ", the sheet name \"" + name + "\", cannot be used: " + why);
}

// Checks the name before adding the sheet, so that the error can say why it was refused. With
// language_text the blame goes to that entry of language.xml, otherwise to the workbook. Either
// way fail_with throws, so nothing below it runs after a refusal.
lxw_worksheet* report_workbook::add_sheet(const std::string& name, std::optional<int> language_text)
{
    auto fail_with = [&](const std::string& why) {
        if (language_text)
            throw unusable_sheet_name({platform::path_to_utf8(data_file(data_folder_, "language.xml")), *language_text},
                                      name, why);
        throw Error({platform::path_to_utf8(target_)}, "sheet name \"" + name + "\" cannot be used: " + why);
    };
    if (const auto why = sheet_name_problem(workbook_, name))
        fail_with(*why);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook_, workbook_name(name).c_str());
    if (!sheet)
        fail_with("the library refused it");
    // sheets_ and layouts_ must grow together, since sheet_index is used as an index into both.
    sheets_.push_back(sheet);
    layouts_.emplace_back();
    return sheet;
}

// Builds the top of a table sheet: the banner in row 0, the note just above the captions, then the
// captions. The order runs downwards because a streamed sheet cannot go back to an earlier row.
// There must be at least one caption and a width for each: `last` is the number of captions less
// one, and widths.at throws when a width is missing.
lxw_worksheet* report_workbook::add_table_sheet(const table_sheet_layout& layout)
{
    lxw_worksheet* sheet = add_sheet(layout.name, layout.name_text);
    const lxw_row_t captions = layout.caption_row;
    worksheet_freeze_panes(sheet, captions + 1, 0);
    write_banner(sheet, {0, {{4, banner_last_col}}, captions + 1, 0});
    if (!layout.note.empty())
        write_note(sheet, captions - 1, layout);
    const auto last = static_cast<lxw_col_t>(layout.captions.size() - 1);
    for (lxw_col_t k = 0; k <= last; ++k) {
        write_text(sheet, captions, k, layout.captions[k], layout.caption_format);
        set_columns(sheet, k, k, layout.widths.at(k));
    }
    if (layout.caption_lines > 1)
        set_row_height(sheet, captions, lines_height(layout.caption_lines));
    check(worksheet_autofilter(sheet, captions, 0, captions, last), "autofilter");
    return sheet;
}

// A note wider than column A wraps within the columns one printed page shows
// from column A, its row as high as its lines: left to run on, a long note was
// cut at the page's edge in print and its rest printed over the next pages'
// repeated columns.
void report_workbook::write_note(lxw_worksheet* sheet, lxw_row_t row, const table_sheet_layout& layout)
{
    if (row == 0 || layout.widths.empty() || text_width(layout.note) <= layout.widths[0]) {
        write_text(sheet, row, 0, layout.note);
        return;
    }
    if (!note_format_) {
        note_format_ = add_format();
        format_set_text_wrap(note_format_);
        format_set_align(note_format_, LXW_ALIGN_VERTICAL_TOP);
    }
    // Takes in columns from the left while their sum still fits the page. `points` decides what
    // fits on paper; `width`, in the column unit, is kept along with it for counting the wrapped
    // lines.
    lxw_col_t last = 0;
    double points = column_points(layout.widths[0]);
    double width = layout.widths[0];
    while (static_cast<std::size_t>(last) + 1 < layout.widths.size() &&
           points + column_points(layout.widths[last + 1]) <= page_width_points) {
        ++last;
        points += column_points(layout.widths[last]);
        width += layout.widths[last];
    }
    // The library refuses to merge a single cell, so a note that can only have column A is written
    // as an ordinary wrapped cell.
    if (last == 0) {
        write_text(sheet, row, 0, layout.note, note_format_);
    } else {
        const char* valid = terminated(layout.note);
        check_text_length(scratch_, "text in ", row, 0);
        check(worksheet_merge_range(sheet, row, 0, row, last, valid, note_format_),
              "merged range " + cell_name(row, 0) + ":" + cell_name(row, last));
    }
    const std::size_t lines = wrapped_lines(layout.note, width);
    if (lines > 1)
        set_row_height(sheet, row, lines_height(lines));
}

// The format belongs to the workbook and is freed with it, so the pointer is good only until the
// workbook is closed or destroyed.
lxw_format* report_workbook::add_format()
{
    lxw_format* format = workbook_add_format(workbook_);
    if (!format)
        throw Error({platform::path_to_utf8(target_)}, "cannot add a cell format (out of memory?)");
    return format;
}

// Fills row 0, so on a streamed sheet it must come before any lower row. The last entry of
// layout.merges has to be the one that takes the link.
void report_workbook::write_banner(lxw_worksheet* sheet, const banner_layout& layout)
{
    set_row_height(sheet, 0, 85);
    for (const auto& [first, last] : layout.merges)
        merge(sheet, 0, first, 0, last, "", nullptr);

    const std::string logo = platform::path_to_utf8(data_file(data_folder_, logo_file));
    // The picture is read for the first banner only; the following sheets of the workbook use the
    // bytes kept in logo_.
    if (logo_.empty())
        logo_ = platform::read_regular_file(data_file(data_folder_, logo_file));
    lxw_image_options picture{};
    picture.x_offset = 10;
    picture.y_offset = 10;
    picture.x_scale = 0.7;
    picture.y_scale = 0.7;
    picture.object_position = LXW_OBJECT_DONT_MOVE_DONT_SIZE;
    const lxw_error rc = worksheet_insert_image_buffer_opt(
        sheet, 0, layout.logo_col, reinterpret_cast<const unsigned char*>(logo_.data()), logo_.size(), &picture);
    if (rc != LXW_NO_ERROR)
        // the library stages the picture beside the workbook too
        throw Error(platform::path_to_utf8(target_) + ": cannot insert the banner picture " + logo + ": " +
                    lxw_strerror(rc) + " (is the folder of the workbook full?)");
    // anchor_pictures_in_file counts these flags to find each sheet's drawing part, so the flag
    // must be set only where a picture was really inserted.
    layouts_[sheet_index(sheet)].picture = true;

    // The link cell is the first cell of the merge that ends at CW1.
    const lxw_col_t link_col = layout.merges.back().first;
    check(worksheet_write_url_opt(sheet, 0, link_col, settings::full_web_address, format_do_url, settings::adres_www,
                                  nullptr),
          "banner link");
    worksheet_set_selection(sheet, layout.selected_row, layout.selected_col, layout.selected_row, layout.selected_col);
}

void report_workbook::set_properties(const document_texts& texts)
{
    // libxlsxwriter copies the texts; the casts only drop a const it never uses.
    const std::string title = workbook_name(texts.title);
    const std::string subject = workbook_name(texts.subject);
    const std::string keywords = workbook_name(texts.keywords);
    const std::string comments = workbook_name(texts.comments);
    // The structure holds bare pointers into the four strings above, which therefore have to live
    // until the call has returned.
    lxw_doc_properties properties{};
    properties.title = const_cast<char*>(title.c_str());
    properties.subject = const_cast<char*>(subject.c_str());
    properties.author = const_cast<char*>(settings::author);
    properties.manager = const_cast<char*>(settings::author);
    properties.company = const_cast<char*>("Vantrel");
    properties.category = const_cast<char*>("Help tool");
    properties.keywords = const_cast<char*>(keywords.c_str());
    properties.comments = const_cast<char*>(comments.c_str());
    check(workbook_set_properties(workbook_, &properties), "document properties");
}

// Call it after set_columns: without a fixed scale the number of pages comes from the widths
// remembered there, and a column without one counts at the library's default width.
void report_workbook::set_printing(lxw_worksheet* sheet, const print_layout& layout)
{
    worksheet_set_landscape(sheet);
    // Without a print area the banner's merge out to CW1 prints as pages of
    // empty columns.
    check(worksheet_print_area(sheet, 0, 0, std::max(layout.last_row, layout.header_last), layout.last_col),
          "print area");
    check(worksheet_repeat_rows(sheet, layout.header_first, layout.header_last), "repeated rows");
    if (layout.repeated_col)
        check(worksheet_repeat_columns(sheet, *layout.repeated_col, *layout.repeated_col), "repeated column");
    worksheet_set_paper(sheet, 9); // A4
    if (layout.scale) {
        worksheet_set_print_scale(sheet, *layout.scale);
    } else {
        // Enough pages across for 7-point text: the print area's width as
        // LibreOffice shows it (about 6 % wider than Excel) at a scale a
        // little above 7/11 (room for the columns a page cannot split), in
        // pages.
        const std::map<lxw_col_t, double>& widths = layouts_[sheet_index(sheet)].widths;
        double points = 0;
        for (lxw_col_t col = 0; col <= layout.last_col; ++col) {
            const auto it = widths.find(col);
            points += column_points(it == widths.end() ? LXW_DEF_COL_WIDTH : it->second);
        }
        // The three factors come to about 0.73: a print area of 3000 points counts as about 2197,
        // which is divided by the page width and rounded up. layout.pages_wide can only raise the
        // result, and the 0 passed for the height leaves the number of pages down open.
        const auto needed = static_cast<uint16_t>(std::ceil(points * 1.06 * 7.6 / 11 / page_width_points));
        worksheet_fit_to_pages(sheet, std::max(layout.pages_wide, needed), 0);
    }
    // the library wants each list ended by a 0
    std::vector<lxw_row_t> rows(layout.row_breaks);
    std::vector<lxw_col_t> cols(layout.col_breaks);
    // A longer list is cut at the library's limit, so the first breaks are kept and the later ones
    // left to the spreadsheet program. The cut comes before the closing 0 is added, or that 0
    // would be lost.
    if (rows.size() > LXW_BREAKS_MAX)
        rows.resize(LXW_BREAKS_MAX);
    if (cols.size() > LXW_BREAKS_MAX)
        cols.resize(LXW_BREAKS_MAX);
    if (!rows.empty()) {
        rows.push_back(0);
        check(worksheet_set_h_pagebreaks(sheet, rows.data()), "page breaks");
    }
    if (!cols.empty()) {
        cols.push_back(0);
        check(worksheet_set_v_pagebreaks(sheet, cols.data()), "page breaks");
    }
    // Gridlines are not printed unless asked for; the matrix hides them on
    // screen too, which a call here would undo.
}

// The last call on a workbook: it hands workbook_ to the library and clears it, so neither another
// write nor the destructor may use it again. Until the rename the target has not been touched, and
// whatever throws before that leaves the old file in place.
void report_workbook::close_and_open(const report_opener& open_workbook, const backup_progress& progress)
{
    lxw_workbook* workbook = workbook_;
    workbook_ = nullptr; // closed or not, workbook_close frees it
    const lxw_error rc = workbook_close(workbook);
    if (rc != LXW_NO_ERROR) {
        std::error_code ec;
        std::filesystem::remove(temporary_, ec);
        throw Error({platform::path_to_utf8(target_)}, std::string("cannot write the workbook: ") + lxw_strerror(rc));
    }
    // the destructor removes the closed file
    progress.check();
    verify_and_fix_written();
    platform::copy_mode(target_, temporary_);
    if (storage_ == cell_storage::streamed)
        anchor_pictures_in_file();
    // The last point where the user can stop the report and keep the old workbook.
    progress.check();
    platform::rename_over(temporary_, target_);
    // The opener gets target_, not the temporary name, which no longer exists after the rename.
    if (open_workbook)
        open_workbook(target_);
}

// Applies the same test to any workbook file and returns the reason as text, empty when the file
// is whole. The archive is discarded afterwards, so the file is not changed.
std::string written_workbook_fault(const std::filesystem::path& file, std::size_t sheets)
{
    int err = 0;
    std::unique_ptr<zip_t, zip_closer> za(zip_open(platform::path_to_utf8(file).c_str(), ZIP_CHECKCONS, &err));
    if (!za)
        return zip_error_text(err);
    return fault_of_written(za.get(), sheets);
}

// The written file is opened as a spreadsheet program would open it: every
// part must be there and hold something (a full disk leaves empty parts behind
// a successful close). Numbers the library wrote too short to read back get
// their full text.
void report_workbook::verify_and_fix_written()
{
    const std::string target = platform::path_to_utf8(target_);
    auto give_up = [&](const std::string& why) {
        std::error_code ec;
        fs::remove(temporary_, ec);
        throw Error(target + ": the written workbook is damaged (" + why + "); the old file was left as it was");
    };
    int err = 0;
    std::unique_ptr<zip_t, zip_closer> za(zip_open(temporary_utf8_.c_str(), ZIP_CHECKCONS, &err));
    if (!za)
        give_up(zip_error_text(err));
    // The sheets the report added are the measure, so a sheet part the library failed to write is
    // noticed even when the archive itself is consistent.
    if (const std::string why = fault_of_written(za.get(), sheets_.size()); !why.empty())
        give_up(why);
    // Without numbers to correct the archive is dropped unchanged and the file stays as the
    // library wrote it.
    if (number_fixes_.empty())
        return;

    // The library writes cells by row and then by column. With the fixes in the same order, each
    // sheet is changed in one pass forwards, and the search for a cell can start where the last
    // one ended.
    std::sort(number_fixes_.begin(), number_fixes_.end(), [](const number_fix& a, const number_fix& b) {
        return std::tie(a.sheet, a.row, a.col) < std::tie(b.sheet, b.row, b.col);
    });
    std::vector<std::string> rewritten; // kept until the archive is written
    // The archive keeps pointers into these strings until zip_close. Each sheet adds one string at
    // most, so this room keeps the vector from growing and moving them.
    rewritten.reserve(sheets_.size());
    for (auto fix = number_fixes_.begin(); fix != number_fixes_.end();) {
        const std::string name = "xl/worksheets/sheet" + std::to_string(fix->sheet + 1) + ".xml";
        auto member = read_member(za.get(), name);
        if (!member)
            give_up(name + " cannot be read back");
        const auto& [index, xml] = *member;
        std::string out;
        out.reserve(xml.size() + 64);
        std::size_t copied = 0;
        const std::size_t sheet = fix->sheet;
        for (; fix != number_fixes_.end() && fix->sheet == sheet; ++fix) {
            // The closing quote belongs to the search: without it, A1 would also match A10. A
            // position not found is passed on through the next two searches, so one test below
            // covers all three.
            const std::size_t cell = xml.find("<c r=\"" + cell_name(fix->row, fix->col) + "\"", copied);
            const std::size_t value = cell == std::string::npos ? cell : xml.find("<v>", cell);
            const std::size_t end = value == std::string::npos ? value : xml.find("</v>", value);
            if (end == std::string::npos)
                give_up(name + ": number in " + cell_name(fix->row, fix->col) + " not found");
            char text[32];
            const auto written = std::to_chars(text, text + sizeof text, fix->value);
            // Copies up to and including "<v>", where the 3 stands for the length of that tag,
            // then puts in the full number. `copied` then points at "</v>", so the library's short
            // text is the only part left out.
            out.append(xml, copied, value + 3 - copied);
            out.append(text, written.ptr);
            copied = end;
        }
        out.append(xml, copied, std::string::npos);
        rewritten.push_back(std::move(out));
        if (!replace_member(za.get(), index, rewritten.back()))
            give_up(name + " cannot be rewritten");
    }
    if (zip_close(za.get()) != 0)
        give_up(std::string("cannot rewrite: ") + zip_strerror(za.get()));
    // A successful zip_close has already freed the archive; without the release the closer would
    // free it a second time.
    za.release();
}

void report_workbook::write_text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, std::string_view text,
                                 lxw_format* format)
{
    // An empty text writes no cell at all unless a format is given; then a blank cell carries the
    // format, so that borders and fills stay unbroken.
    if (text.empty()) {
        if (format)
            write_blank(sheet, row, col, format);
        return;
    }
    const char* valid = terminated(text);
    check_text_length(scratch_, "text in ", row, col);
    check_cell(worksheet_write_string(sheet, row, col, valid, format), "text in ", sheet, row, col);
}

void report_workbook::write_optional(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col,
                                     const std::optional<std::string>& text, lxw_format* format)
{
    write_text(sheet, row, col, text ? std::string_view(*text) : std::string_view(), format);
}

// Writes the number and notes the cells whose text in the file would not give the same value back;
// verify_and_fix_written corrects those after the close.
void report_workbook::write_number(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, double value, lxw_format* format)
{
    // No reader takes INF or NAN for a number: the text a spreadsheet shows
    // for a result it cannot hold.
    if (!std::isfinite(value)) {
        write_text(sheet, row, col, "#NUM!", format);
        return;
    }
    check_cell(worksheet_write_number(sheet, row, col, value, format), "number in ", sheet, row, col);
    // The library writes 16 significant digits, which for some values reads
    // back as another number (or, near the largest double, as none).
    char text[32];
    // Repeats the library's 16-digit text to see what a reader would get. The sum 0.1 + 0.2 is
    // 0.30000000000000004, which 16 digits shorten to 0.3, another double, so it is noted. The
    // value 0.5 reads back unchanged and is not.
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 16);
    double back = 0;
    const auto read = std::from_chars(text, written.ptr, back);
    if (read.ec != std::errc() || back != value)
        number_fixes_.push_back({sheet_index(sheet), row, col, value});
}

void report_workbook::write_blank(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, lxw_format* format)
{
    check_cell(worksheet_write_blank(sheet, row, col, format), "cell ", sheet, row, col);
}

void report_workbook::write_time(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const timestamp& time,
                                 lxw_format* format)
{
    // The six parts go in the order of the library's structure: year, month, day, hour, minute,
    // second. The second is a floating-point number there.
    lxw_datetime value{time[0], time[1], time[2], time[3], time[4], static_cast<double>(time[5])};
    check_cell(worksheet_write_datetime(sheet, row, col, &value, format), "date in ", sheet, row, col);
}

void report_workbook::merge(lxw_worksheet* sheet, lxw_row_t first_row, lxw_col_t first_col, lxw_row_t last_row,
                            lxw_col_t last_col, std::string_view text, lxw_format* format)
{
    const char* valid = terminated(text);
    check(worksheet_merge_range(sheet, first_row, first_col, last_row, last_col, valid, format),
          "merged range " + cell_name(first_row, first_col) + ":" + cell_name(last_row, last_col));
}

void report_workbook::set_columns(lxw_worksheet* sheet, lxw_col_t first, lxw_col_t last, double width)
{
    check(worksheet_set_column(sheet, first, last, width, nullptr), "column width");
    // Kept for set_printing. The loop ends at the banner's last column, so a width set out to the
    // sheet's edge does not fill the map with thousands of entries.
    std::map<lxw_col_t, double>& widths = layouts_[sheet_index(sheet)].widths;
    for (lxw_col_t col = first; col <= last && col <= banner_last_col; ++col)
        widths[col] = width;
}

void report_workbook::merge_down(lxw_worksheet* sheet, lxw_row_t first_row, lxw_row_t last_row, lxw_col_t col,
                                 lxw_format* format)
{
    // In memory, the empty text and the blanks of the merge would replace the cells already
    // written in that column, so only a streamed workbook may come this way.
    if (storage_ != cell_storage::streamed)
        throw std::logic_error("merge_down on a workbook held in memory");
    // The library stores the range, then writes its first cell (a row already
    // gone, so that write does not reach the file) and blanks in the format.
    check(worksheet_merge_range(sheet, first_row, col, last_row, col, "", format),
          "merged range " + cell_name(first_row, col) + ":" + cell_name(last_row, col));
}

// On a streamed sheet the height has to be set before a lower row begins. It is also kept in
// layouts_, because the picture anchors are worked out after the close, when the library's rows
// are gone.
void report_workbook::set_row_height(lxw_worksheet* sheet, lxw_row_t row, double height)
{
    const lxw_error rc = worksheet_set_row(sheet, row, height, nullptr);
    check_row_order(rc, "row height", sheet, row, 0);
    check(rc, "row height");
    layouts_[sheet_index(sheet)].heights.emplace_back(row, height);
}

// Works out again in which row each banner picture ends. A streamed sheet no longer holds its rows
// when the library places the pictures, so the heights noted by set_row_height are used here
// instead. The start of the picture and its height are taken from the drawing part; only the end
// row and its offset are written anew.
void report_workbook::anchor_pictures_in_file()
{
    auto give_up = [&](const std::string& why) {
        std::error_code ec;
        fs::remove(temporary_, ec);
        throw Error(platform::path_to_utf8(target_) + ": the banner pictures cannot be anchored (" + why +
                    "); the old file was left as it was");
    };
    int err = 0;
    std::unique_ptr<zip_t, zip_closer> za(zip_open(temporary_utf8_.c_str(), 0, &err));
    if (!za)
        give_up(zip_error_text(err));
    zip_t* archive = za.get();
    // The library numbers the drawings in the order of the sheets that hold pictures.
    std::size_t drawing = 0;
    std::vector<std::string> documents; // alive until the archive is written
    // Room for one document per sheet keeps the strings from moving while the archive still points
    // into them.
    documents.reserve(layouts_.size());
    for (const sheet_layout& layout : layouts_) {
        if (!layout.picture)
            continue;
        // The number rises only for sheets with a picture: if the first of three sheets has none,
        // the second sheet belongs to drawing1.xml.
        const std::string name = "xl/drawings/drawing" + std::to_string(++drawing) + ".xml";
        const auto member = read_member(archive, name);
        pugi::xml_document doc;
        if (!member || !doc.load_buffer(member->second.data(), member->second.size()))
            give_up(name + " cannot be read back");

        // pixels as the library counts them: points / 0.75, truncated; 9525 EMU a pixel
        auto row_emu = [&](lxw_row_t row) {
            double points = LXW_DEF_ROW_HEIGHT;
            // The loop runs to the end of the list on purpose: when a row's height was set twice,
            // the later one counts.
            for (const auto& [r, h] : layout.heights)
                if (r == row)
                    points = h;
            return static_cast<long long>(points / 0.75) * 9525;
        };
        for (pugi::xml_node anchor : doc.document_element().children("xdr:twoCellAnchor")) {
            pugi::xml_node from = anchor.child("xdr:from"), to = anchor.child("xdr:to");
            const long long height =
                anchor.child("xdr:pic").child("xdr:spPr").child("a:xfrm").child("a:ext").attribute("cy").as_llong();
            auto row = static_cast<lxw_row_t>(from.child("xdr:row").text().as_ullong());
            // The picture's end is first measured from the top of its starting row and then
            // carried down. Row 0 at 85 points is 113 pixels or 1,076,325 EMU. An end at 995,250
            // stays in row 0; an end at 1,195,250 falls into row 1 with an offset of 118,925.
            long long offset = from.child("xdr:rowOff").text().as_llong() + height;
            while (offset >= row_emu(row) && row_emu(row) > 0)
                offset -= row_emu(row++);
            to.child("xdr:row").text().set(static_cast<unsigned long long>(row));
            to.child("xdr:rowOff").text().set(offset);
        }
        std::ostringstream out;
        doc.save(out, "", pugi::format_raw);
        documents.push_back(out.str());
        if (!replace_member(archive, member->first, documents.back()))
            give_up(name + " cannot be rewritten");
    }
    if (zip_close(archive) != 0)
        give_up(std::string("cannot rewrite: ") + zip_strerror(archive));
    za.release();
}

// Without box_px the library chooses the size of the comment box; with it, the pair is width and
// height in pixels. The text has the same length limit as a cell.
void report_workbook::comment(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, std::string_view text,
                              std::optional<std::pair<int, int>> box_px)
{
    lxw_comment_options options{};
    if (box_px) {
        options.width = static_cast<uint16_t>(box_px->first);
        options.height = static_cast<uint16_t>(box_px->second);
    }
    const char* valid = terminated(text);
    check_text_length(scratch_, "comment on ", row, col);
    check_cell(worksheet_write_comment_opt(sheet, row, col, valid, box_px ? &options : nullptr), "comment on ", sheet,
               row, col);
}

// Converts a column width in characters into points. The usual 8.43 gives 59 + 5 = 64 pixels,
// which is 48 points. Below 1 the padding shrinks with the column: 0.5 gives 6 pixels, 4.5 points.
double column_points(double width)
{
    // the default font's digit is 7 pixels wide, with 5 pixels of padding; 0.75 points a pixel
    const double pixels = width < 1 ? std::floor(width * 12 + 0.5) : std::floor(width * 7 + 0.5) + 5;
    return pixels * 0.75;
}

// Adds no sheet when nothing was left out, so the report can call it without asking first. Rows
// are written top to bottom, as a streamed workbook needs.
void write_left_out_sheet(report_workbook& book, language& texts, const std::vector<left_out_backup>& left_out,
                          lxw_format* caption)
{
    // the sheet's name and its two captions
    constexpr int t_sheet = 179, t_backup = 180, t_why = 181;
    if (left_out.empty())
        return;
    lxw_worksheet* sheet = book.add_sheet(texts[t_sheet], t_sheet);
    book.set_columns(sheet, 0, 0, 34);
    book.set_columns(sheet, 1, 1, 100);
    book.write_text(sheet, 0, 0, texts[t_backup], caption);
    book.write_text(sheet, 0, 1, texts[t_why], caption);
    lxw_row_t row = 1;
    for (const left_out_backup& out : left_out) {
        book.write_text(sheet, row, 0, out.entry);
        book.write_text(sheet, row, 1, out.reason);
        ++row;
    }
    // `row` stands one past the last entry here, hence the subtraction for the print area.
    book.set_printing(sheet, {.header_first = 0, .header_last = 0, .last_row = row - 1, .last_col = 1});
}

double text_width(std::string_view text, bool bold)
{
    double width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::optional<char32_t> cp = next_code_point(text, i);
        const char32_t c = cp.value_or(U'?');
        const bool ascii = c < 0x80;
        const char a = ascii ? static_cast<char>(c) : '\0';
        // The classes are tried from special to general: I, J, M and W have to be found in their
        // own lists before the test for capitals, which would give them 1.35.
        if (ascii && std::string_view(" ijlI'.,:;!|").find(a) != std::string_view::npos)
            width += 0.55;
        else if (ascii && std::string_view("frtszcJ()[]-").find(a) != std::string_view::npos)
            width += 0.8;
        else if (std::u32string_view(U"mwMW\u2192").find(c) != std::u32string_view::npos)
            width += 1.8;
        else if (ascii && a >= 'A' && a <= 'Z')
            width += 1.35;
        else
            width += 1.06;
    }
    return bold ? width * 1.05 : width;
}

std::size_t wrapped_lines(std::string_view text, double width, bool bold)
{
    // the cell's own margins
    const double room = std::max(1.0, width - 0.6);
    const double blank = text_width(" ", bold);
    std::size_t lines = 0;
    std::size_t from = 0;
    // The comparison includes the end of the text, so an empty text counts as one line and a line
    // feed at the very end adds the empty line after it.
    while (from <= text.size()) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        const std::string_view paragraph = text.substr(from, end - from);
        ++lines;
        double used = 0;
        for (std::size_t at = 0; at <= paragraph.size();) {
            const std::size_t stop = std::min(paragraph.find(' ', at), paragraph.size());
            const double word = text_width(paragraph.substr(at, stop - at), bold);
            if (used > 0 && used + blank + word > room) {
                ++lines;
                used = word;
            } else {
                used += (used > 0 ? blank : 0) + word;
            }
            // A word wider than the cell is broken inside. With a room of 10, a first word of 25
            // takes three lines and leaves 5 used on the last one.
            for (; used > room; used -= room)
                ++lines;
            at = stop + 1;
        }
        from = end + 1;
    }
    return lines;
}

void text_widths::see(std::size_t col, std::string_view text, bool bold)
{
    if (col >= widest_.size())
        widest_.resize(col + 1, 0);
    // no character is wider than 1.8 (bold 1.89): a text that short cannot be the widest
    if (static_cast<double>(text.size()) * 1.9 <= widest_[col])
        return;
    widest_[col] = std::max(widest_[col], text_width(text, bold));
}

// Takes the wider of the caption on one line with its filter button and the widest cell, keeps it
// between the column's bounds and rounds up. "Error" needs 4.81 + 2.5 = 7.31: with bounds 5 and 20
// and short cells the column gets 8. With a widest cell of 30 it gets 20, and its cells are marked
// to wrap.
column_fit fit_columns(const std::vector<std::string>& captions, const std::vector<column_bounds>& bounds,
                       const text_widths& cells, bool bold)
{
    // the filter button covers the right end of the caption cell; a cell's
    // text keeps clear of its margins
    const double button = 2.5, margins = 1;
    column_fit fit;
    for (std::size_t i = 0; i < captions.size(); ++i) {
        const std::string& caption = captions[i];
        const column_bounds limit = i < bounds.size() ? bounds[i] : column_bounds{LXW_DEF_COL_WIDTH};
        double longest_word = 0;
        for (std::size_t at = 0; at <= caption.size();) {
            const std::size_t stop = std::min(caption.find_first_of(" \n", at), caption.size());
            longest_word = std::max(longest_word, text_width(caption.substr(at, stop - at), bold));
            at = stop + 1;
        }
        const double whole = text_width(caption, bold) + button;
        const double cell = cells[i] > 0 ? cells[i] + margins : 0;
        double width = std::max(limit.least, std::min(std::max(whole, cell), limit.most));
        // The caption's longest word goes above the upper bound if it must, so that a caption
        // breaks between words and not inside one.
        width = std::ceil(std::max(width, longest_word + button));
        fit.widths.push_back(width);
        fit.wraps.push_back(cell > width);
        // The line count is shared by the whole caption row, so the caption that wraps most
        // decides it.
        fit.lines = std::max(fit.lines, wrapped_lines(caption, width - button, bold));
    }
    return fit;
}

fitted_table::fitted_table(report_workbook& book, std::vector<column_bounds> bounds, lxw_format* wrapped)
    : book_(book), bounds_(std::move(bounds)), wrapped_(wrapped)
{
}

// Separates the two passes of a table. The widths seen so far are turned into the final layout
// here, so texts met later no longer change the columns. The writer's two functions keep copies of
// the layout and the print settings: every continuation sheet gets the same captions and widths,
// with a name and a last row of its own.
void fitted_table::write_sheets(continued_table table, table_sheet_layout layout, print_layout print)
{
    fit_ = fit_columns(layout.captions, bounds_, seen_);
    layout.widths = fit_.widths;
    layout.caption_lines = fit_.lines;
    out_.emplace(
        std::move(table),
        [this, layout](const std::string& name) mutable {
            layout.name = name;
            return book_.add_table_sheet(layout);
        },
        [this, print](lxw_worksheet* sheet, lxw_row_t last) mutable {
            print.last_row = last;
            book_.set_printing(sheet, print);
        });
}

// Gives the row the height of its tallest wrapped cell, then starts counting anew for the next
// row. Single-line rows keep the default height.
void fitted_table::end_row()
{
    if (sheet_ && lines_ > 1)
        book_.set_row_height(sheet_, row_, lines_height(lines_));
    lines_ = 1;
}

void fitted_table::next_row()
{
    // Nothing happens in the measuring pass, so a caller can run the same code over its rows
    // twice, before and after write_sheets.
    if (measuring())
        return;
    // the height before the writer may begin the next sheet
    end_row();
    std::tie(sheet_, row_) = out_->next_row();
}

void fitted_table::finish()
{
    if (measuring())
        return;
    end_row();
    out_->finish();
}

// The measuring pass only notes the width. The writing pass gives a text without a format the
// wrapping format when its column was cut at its bound, and raises the row's line count. A text in
// another format of the caller's neither wraps nor counts for the height.
void fitted_table::text(lxw_col_t col, std::string_view text, lxw_format* format)
{
    const bool bold = format && format->bold;
    if (measuring()) {
        seen_.see(col, text, bold);
        return;
    }
    if (!format && col < fit_.wraps.size() && fit_.wraps[col])
        format = wrapped_;
    book_.write_text(sheet_, row_, col, text, format);
    if (format == wrapped_ && col < fit_.widths.size())
        lines_ = std::max(lines_, wrapped_lines(text, fit_.widths[col], bold));
}

// Unlike write_optional on the workbook, a missing text leaves no cell even when a format is
// given.
void fitted_table::optional(lxw_col_t col, const std::optional<std::string>& text, lxw_format* format)
{
    if (text)
        this->text(col, *text, format);
}

// Numbers are not measured, so the caption or the lower bound has to make the column wide enough
// for them.
void fitted_table::number(lxw_col_t col, double value, lxw_format* format)
{
    if (!measuring())
        book_.write_number(sheet_, row_, col, value, format);
}

std::string created_by_comment(bool with_software_path)
{
    std::string text = std::string("Created by software ") + settings::adres_www;
    if (with_software_path)
        text += "/software";
    return text;
}

// Turns positions counted from 0 into the name a spreadsheet shows. The letters have no zero,
// hence the n - 1 in both places: column 26 gives AA, and row 0 with column 100 gives CW1.
std::string cell_name(lxw_row_t row, lxw_col_t col)
{
    std::string letters;
    for (unsigned long n = static_cast<unsigned long>(col) + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters + std::to_string(static_cast<unsigned long>(row) + 1);
}

namespace {

// The rows left for data below the repeated head: 10 rows with a head of 3 leave 7. At least one
// is returned even when the head fills the sheet, so the division in sheets() has no zero divisor
// and next_row moves on.
std::size_t rows_per_sheet(const continued_table& table)
{
    const std::size_t sheet = std::min(table.sheet_rows, sheet_row_limit);
    return sheet > table.head_rows ? sheet - table.head_rows : 1;
}

} // namespace

// Rounds up: at 7 rows a sheet, 14 rows take 2 sheets and 15 take 3. A table without rows still
// has its one sheet.
std::size_t continued_table::sheets() const
{
    const std::size_t per_sheet = rows_per_sheet(*this);
    return rows == 0 ? 1 : (rows + per_sheet - 1) / per_sheet;
}

// Parts count from 0 and the names from 2: "A", "A (2)", "A (3)".
std::string continued_table::sheet_name(std::size_t part) const
{
    return part == 0 ? name : name + " (" + std::to_string(part + 1) + ")";
}

// Names the further sheets of each table that does not fit on one. When the notes stand in one of
// the tables, its `rows` is raised by the lead rows and the lines, and stays so on return; the
// caller has to write that many rows, since continued_writer checks the number.
std::vector<std::string> continuation_notes(std::vector<continued_table>& tables, const std::string& continued_on,
                                            std::optional<std::size_t> holder, std::size_t lead_rows)
{
    const std::size_t held = holder ? tables.at(*holder).rows : 0;
    std::vector<std::string> notes;
    // The lines may take the holder onto one more sheet, which takes a line
    // of its own: until their number stays the same, at most once per table.
    for (std::size_t lines = 0;; lines = notes.size()) {
        // At 7 rows a sheet, let the holder have 6 rows, one lead row, and another table that is
        // split. The first round finds 1 line; the second counts 6 + 1 + 1 = 8 rows, which splits
        // the holder and gives 2 lines. The third counts 9, still 2 lines, and the loop ends.
        if (holder)
            tables[*holder].rows = held + (lines > 0 ? lead_rows + lines : 0);
        notes.clear();
        for (const continued_table& table : tables) {
            std::string more;
            for (std::size_t part = 1; part < table.sheets(); ++part)
                more += (more.empty() ? "" : ", ") + table.sheet_name(part);
            if (!more.empty())
                notes.push_back(table.name + ": " + std::to_string(table.rows) + " " + continued_on + " " + more);
        }
        if (notes.size() == lines)
            return notes;
    }
}

continued_writer::continued_writer(continued_table table, begin_sheet begin, end_sheet end)
    : table_(std::move(table)), begin_(std::move(begin)), end_(std::move(end))
{
}

// Hands out the next place for a row and changes sheets when needed. A full sheet is ended only
// when a further row is asked for, so a table that just fills its sheet starts no empty one. With
// a head of 3 and 7 rows a sheet, the eighth call ends the first sheet at row 9 and returns row 3
// of the second.
std::pair<lxw_worksheet*, lxw_row_t> continued_writer::next_row()
{
    if (written_ == table_.rows)
        throw std::logic_error("more rows than the table \"" + table_.name + "\" was given");
    if (sheet_ && row_ - table_.head_rows == rows_per_sheet(table_)) {
        end_(sheet_, row_ - 1);
        sheet_ = nullptr;
        ++part_;
    }
    if (!sheet_) {
        sheet_ = begin_(table_.sheet_name(part_));
        row_ = table_.head_rows;
    }
    ++written_;
    return {sheet_, row_++};
}

// Must be called after the last row, or the last sheet would never get its end call. Too few rows
// are an error, because the sheet count and the notes were worked out from the announced number.
void continued_writer::finish()
{
    if (written_ != table_.rows)
        throw std::logic_error("fewer rows than the table \"" + table_.name + "\" was given");
    // Reached with no sheet only when the table has no rows; it still gets its head, and the end
    // call names the head's last row.
    if (!sheet_) {
        sheet_ = begin_(table_.sheet_name(part_));
        row_ = table_.head_rows;
    }
    end_(sheet_, row_ - 1);
    sheet_ = nullptr;
}

} // namespace ruvex
