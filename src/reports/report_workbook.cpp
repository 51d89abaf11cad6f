#include "reports/report_workbook.h"

#include "platform/error.h"
#include "platform/platform.h"
#include "platform/settings.h"

#include <algorithm>
#include <system_error>

namespace ruvex {

namespace {

const char* const logo_file = "vantrel_full_dark_logo_small.png";

} // namespace

report_workbook::report_workbook(std::filesystem::path target)
    : target_(std::move(target)), temporary_(platform::temporary_beside(target_)),
      temporary_utf8_(platform::path_to_utf8(temporary_))
{
    // Not in constant-memory mode: the library places pictures at the close,
    // when the heights of rows already written are gone, and the banner picture
    // would be anchored as if row 1 were 15 points high and stretched over the
    // rows below.
    workbook_ = workbook_new(temporary_utf8_.c_str());
    if (!workbook_)
        throw Error(platform::path_to_utf8(target_) + ": cannot create the workbook (out of memory?)");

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

report_workbook::~report_workbook()
{
    if (workbook_)
        lxw_workbook_free(workbook_);
    std::error_code ec;
    std::filesystem::remove(temporary_, ec);
}

void report_workbook::check(lxw_error rc, std::string_view what) const
{
    if (rc != LXW_NO_ERROR)
        throw Error(platform::path_to_utf8(target_) + ": " + std::string(what) + ": " + lxw_strerror(rc));
}

void report_workbook::check_cell(lxw_error rc, std::string_view what, lxw_row_t row, lxw_col_t col) const
{
    // the message is built only for a failure: this runs for every cell
    if (rc != LXW_NO_ERROR)
        check(rc, std::string(what) + cell_name(row, col));
}

const char* report_workbook::terminated(std::string_view text)
{
    scratch_.assign(text);
    return scratch_.c_str();
}

lxw_worksheet* report_workbook::add_sheet(const std::string& name)
{
    const std::string where = platform::path_to_utf8(target_) + ": sheet name \"" + name + "\"";
    if (name.empty())
        throw Error(where + " is empty");
    // The library checks length, characters, apostrophes and (ignoring case)
    // names already taken.
    const lxw_error rc = workbook_validate_sheet_name(workbook_, name.c_str());
    if (rc != LXW_NO_ERROR)
        throw Error(where + " cannot be used: " + lxw_strerror(rc));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook_, name.c_str());
    if (!sheet)
        throw Error(where + " cannot be used");
    return sheet;
}

lxw_format* report_workbook::add_format()
{
    lxw_format* format = workbook_add_format(workbook_);
    if (!format)
        throw Error(platform::path_to_utf8(target_) + ": cannot add a cell format (out of memory?)");
    return format;
}

void report_workbook::write_banner(lxw_worksheet* sheet, const banner_layout& layout)
{
    set_row_height(sheet, 0, 85);
    for (const auto& [first, last] : layout.merges)
        merge(sheet, 0, first, 0, last, "", nullptr);

    const std::string logo = platform::path_to_utf8(platform::working_dir_file(logo_file));
    lxw_image_options picture{};
    picture.x_offset = 10;
    picture.y_offset = 10;
    picture.x_scale = 0.7;
    picture.y_scale = 0.7;
    picture.object_position = LXW_OBJECT_DONT_MOVE_DONT_SIZE;
    const lxw_error rc = worksheet_insert_image_opt(sheet, 0, layout.logo_col, logo.c_str(), &picture);
    if (rc != LXW_NO_ERROR)
        throw Error(logo + ": cannot insert the banner picture: " + lxw_strerror(rc));

    // The link cell is the first cell of the merge that ends at CW1.
    const lxw_col_t link_col = layout.merges.back().first;
    check(worksheet_write_url_opt(sheet, 0, link_col, settings::adres_www_pelny, format_do_url, settings::adres_www,
                                  nullptr),
          "banner link");
    worksheet_set_selection(sheet, layout.selected_row, layout.selected_col, layout.selected_row, layout.selected_col);
}

void report_workbook::set_properties(const document_texts& texts)
{
    // libxlsxwriter copies the texts; the casts only drop a const it never uses.
    lxw_doc_properties properties{};
    properties.title = const_cast<char*>(texts.title.c_str());
    properties.subject = const_cast<char*>(texts.subject.c_str());
    properties.author = const_cast<char*>(settings::autor);
    properties.manager = const_cast<char*>(settings::autor);
    properties.company = const_cast<char*>("Vantrel");
    properties.category = const_cast<char*>("Help tool");
    properties.keywords = const_cast<char*>(texts.keywords.c_str());
    properties.comments = const_cast<char*>(texts.comments.c_str());
    check(workbook_set_properties(workbook_, &properties), "document properties");
}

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
    worksheet_fit_to_pages(sheet, layout.pages_wide, 0);
    // Gridlines are not printed unless asked for; the matrix hides them on
    // screen too, which a call here would undo.
}

void report_workbook::close_and_open(const report_opener& otworz)
{
    lxw_workbook* workbook = workbook_;
    workbook_ = nullptr; // closed or not, workbook_close frees it
    const lxw_error rc = workbook_close(workbook);
    if (rc != LXW_NO_ERROR) {
        std::error_code ec;
        std::filesystem::remove(temporary_, ec);
        throw Error(platform::path_to_utf8(target_) + ": cannot write the workbook: " + lxw_strerror(rc));
    }
    platform::rename_over(temporary_, target_);
    if (otworz)
        otworz(target_);
}

void report_workbook::write_text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, std::string_view text,
                                 lxw_format* format)
{
    if (text.empty()) {
        if (format)
            write_blank(sheet, row, col, format);
        return;
    }
    check_cell(worksheet_write_string(sheet, row, col, terminated(text), format), "text in ", row, col);
}

void report_workbook::write_optional(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col,
                                     const std::optional<std::string>& text, lxw_format* format)
{
    write_text(sheet, row, col, text ? std::string_view(*text) : std::string_view(), format);
}

void report_workbook::write_number(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, double value, lxw_format* format)
{
    check_cell(worksheet_write_number(sheet, row, col, value, format), "number in ", row, col);
}

void report_workbook::write_blank(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, lxw_format* format)
{
    check_cell(worksheet_write_blank(sheet, row, col, format), "cell ", row, col);
}

void report_workbook::merge(lxw_worksheet* sheet, lxw_row_t first_row, lxw_col_t first_col, lxw_row_t last_row,
                            lxw_col_t last_col, std::string_view text, lxw_format* format)
{
    const std::string owned(text);
    check(worksheet_merge_range(sheet, first_row, first_col, last_row, last_col, owned.c_str(), format),
          "merged range " + cell_name(first_row, first_col) + ":" + cell_name(last_row, last_col));
}

void report_workbook::set_columns(lxw_worksheet* sheet, lxw_col_t first, lxw_col_t last, double width)
{
    check(worksheet_set_column(sheet, first, last, width, nullptr), "column width");
}

void report_workbook::set_row_height(lxw_worksheet* sheet, lxw_row_t row, double height)
{
    check(worksheet_set_row(sheet, row, height, nullptr), "row height");
}

void report_workbook::comment(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, std::string_view text,
                              std::optional<std::pair<int, int>> box_px)
{
    lxw_comment_options options{};
    if (box_px) {
        options.width = static_cast<uint16_t>(box_px->first);
        options.height = static_cast<uint16_t>(box_px->second);
    }
    check_cell(worksheet_write_comment_opt(sheet, row, col, terminated(text), box_px ? &options : nullptr),
               "comment on ", row, col);
}

std::string created_by_comment(bool with_software_path)
{
    std::string text = std::string("Created by software ") + settings::adres_www;
    if (with_software_path)
        text += "/software";
    return text;
}

std::string cell_name(lxw_row_t row, lxw_col_t col)
{
    std::string letters;
    for (unsigned long n = static_cast<unsigned long>(col) + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters + std::to_string(static_cast<unsigned long>(row) + 1);
}

} // namespace ruvex
