#pragma once

// A weld-spot plan: the master list of spots from process planning, one row
// per spot with its identifier, X, Y, Z in the car-body frame and often the
// robot or station meant to weld it. Read from a CSV file (comma, semicolon or
// tab, as the header line shows; decimal point or decimal comma; UTF-8 with or
// without BOM, or the ANSI code page) or from one sheet of an .xlsx workbook.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvex {

// One spot of the plan.
struct planned_spot {
    std::string id;
    double x = 0, y = 0, z = 0;
    std::optional<std::string> robot; // no value: no robot column, or an empty cell
    std::optional<std::string> gun;
    int row = 0; // row of the file or sheet, counted from 1 as a spreadsheet shows it

    bool operator==(const planned_spot&) const = default;
};

// A row the plan reader left out, and why.
struct bad_plan_row {
    int row = 0;
    std::string reason;

    bool operator==(const bad_plan_row&) const = default;
};

// Header names chosen by the user instead of the usual ones (--plan-columns).
struct plan_columns {
    std::optional<std::string> id, x, y, z, robot, gun;

    bool operator==(const plan_columns&) const = default;
};

struct plan_options {
    // the sheet of an .xlsx plan; no value: the first
    std::optional<std::string> sheet;
    plan_columns columns;
    // duplicates of identifiers are found in letter case when false (--match
    // id) and in any case when true (--match name: RAPID names ignore case)
    bool ids_ignore_case = false;
};

struct weld_plan {
    std::string file;                 // the plan's file name, for messages and the workbook
    std::vector<std::string> headers; // the header row as read
    int header_row = 0;
    std::vector<planned_spot> spots; // in row order
    std::vector<bad_plan_row> bad_rows;
};

// Reads a plan held in memory; `file_name` names it in messages and, by its
// extension (.xlsx, any case), says which format it is. Throws Error naming
// the file when the plan cannot be read at all: no header row, a column
// missing (the message lists the headers found), a sheet that is not there,
// a damaged workbook or CSV. Rows that cannot be used are listed in bad_rows.
weld_plan read_weld_plan(const std::string& file_name, std::string bytes, const plan_options& options = {});

// The same from a file.
weld_plan read_weld_plan_file(const std::filesystem::path& file, const plan_options& options = {});

// "id=Spot No,x=X [mm]" as plan_columns; throws Error for an unknown key or a
// pair without "=".
plan_columns parse_plan_columns(std::string_view text);

// A number as a plan writes it: optional sign, digits with a decimal point or
// a decimal comma, optional exponent, white space around it; no value for
// anything else.
std::optional<double> parse_plan_number(std::string_view text);

} // namespace ruvex
