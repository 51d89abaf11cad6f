/*
 * Reads a weld-spot table from CSV or XLSX into a weld_plan. Both readers turn their format into
 * numbered rows of text cells and push them through a row_sink into plan_builder, which takes the
 * first row that is not blank as the header, maps its columns and checks the rows after it. The
 * readers reuse the cell vector, so a sink must copy what it keeps. Faults in a single spot row
 * are gathered in bad_rows and reading goes on; a file that cannot be read, or lacks a needed
 * column, throws an Error with its place.
 */
#include "checks/weld_plan.h"

#include "backup/decoded_lines.h"
#include "backup/rapid_text.h"
#include "backup/zip_reader.h"
#include "platform/error.h"
#include "platform/platform.h"
#include "text/text.h"

#include <csv.h>
#include <expat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_map>

namespace ruvex {

namespace {

// Called for every row of a plan's table with its row number (from 1) and its cells.
using row_sink = std::function<void(int row, std::vector<std::string>& cells)>;

// --- CSV ---------------------------------------------------------------------

// The delimiter the header line uses most, counted outside quotes: tab,
// semicolon or comma (the comma when the line holds none of them).
unsigned char csv_delimiter(std::string_view text)
{
    // Leading blank lines are passed over, so the line that decides is the one plan_builder will
    // take as the header.
    std::string_view line;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        line = text.substr(start, end - start);
        if (!trim_blanks(line).empty())
            break;
        start = end + 1;
    }
    std::array<std::size_t, 3> counts{};
    constexpr std::array<char, 3> candidates{'\t', ';', ','};
    bool quoted = false;
    for (const char c : line) {
        // A doubled quote inside a quoted field flips the state twice and so changes nothing. In
        // id;"X, mm";Y the semicolon counts 2 and the quoted comma 0.
        if (c == '"')
            quoted = !quoted;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (!quoted && c == candidates[i])
                ++counts[i];
    }
    // max_element returns the first of equal counts, so a tie goes to the tab, then the semicolon,
    // then the comma.
    const auto most = std::max_element(counts.begin(), counts.end());
    return *most == 0 ? ',' : static_cast<unsigned char>(candidates[static_cast<std::size_t>(most - counts.begin())]);
}

// The plan's text as UTF-8 with LF line ends, read as program modules are.
// libcsv ends a row at CR and at LF alike; with one LF per line end a row of
// the file is one row of the parser, blank lines included.
std::string csv_text(const std::string& file_name, const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    // Counts the lines decoded so far, so a decoding failure lies on the line after them.
    int lines = 0;
    try {
        for_each_decoded_line(bytes, true, [&](std::string_view line) {
            text += line;
            ++lines;
        });
    } catch (const Error& e) {
        // An error that already carries its place goes on unchanged; the others get the file and
        // line added here.
        if (!e.unplaced())
            throw;
        throw Error({file_name, std::nullopt, lines + 1}, "neither UTF-8 nor the ANSI code page " +
                                                              std::to_string(platform::ansi_codepage()) + ": " +
                                                              e.reason());
    }
    return text;
}

// Handed through libcsv's void pointer to both callbacks. `row` counts finished rows, and `sink`
// is a reference that must outlive the parse.
struct csv_state {
    const row_sink& sink;
    std::vector<std::string> cells;
    int row = 0;
};

void csv_field(void* data, std::size_t length, void* state)
{
    auto& s = *static_cast<csv_state*>(state);
    // libcsv passes a pointer and a length, and the field need not end in a null byte, so the
    // length decides.
    s.cells.emplace_back(static_cast<const char*>(data), length);
}

void csv_row_end(int, void* state)
{
    auto& s = *static_cast<csv_state*>(state);
    // Counted before the call so that the first row is 1, and counted for blank rows as well,
    // which keeps the numbers in step with the file.
    ++s.row;
    s.sink(s.row, s.cells);
    s.cells.clear();
}

// Only blanks are trimmed around unquoted fields: a tab may be the delimiter.
int csv_blank(unsigned char c)
{
    return c == ' ';
}

void read_csv(const std::string& file_name, std::string bytes, const row_sink& sink)
{
    const std::string text = csv_text(file_name, bytes);
    csv_parser parser;
    // Strict mode turns stray quotes into errors instead of guessing, also for a quote still open
    // at the end of the text. CSV_REPALL_NL has blank lines reported as rows; without it the row
    // numbers in messages would fall behind.
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) != 0)
        throw Error({file_name}, "out of memory");
    csv_set_delim(&parser, csv_delimiter(text));
    // libcsv's own blank test includes the tab, which would eat empty fields of a tab-separated
    // file.
    csv_set_space_func(&parser, csv_blank);
    csv_state state{sink, {}, 0};
    const auto fail = [&] {
        // The row being parsed is not counted yet, hence the + 1.
        throw Error({file_name, std::nullopt, state.row + 1},
                    std::string("not a readable CSV row: ") + csv_strerror(csv_error(&parser)));
    };
    try {
        // csv_parse returns the number of bytes it consumed; fewer than given means it stopped at
        // an error.
        if (csv_parse(&parser, text.data(), text.size(), csv_field, csv_row_end, &state) != text.size())
            fail();
        // Delivers the last row when the text does not end with a line end, so it has to come
        // after csv_parse and before the parser is freed.
        if (csv_fini(&parser, csv_field, csv_row_end, &state) != 0)
            fail();
    } catch (...) {
        // The parser's buffer is plain C memory with no destructor, so the failing path frees it
        // here and the normal one below.
        csv_free(&parser);
        throw;
    }
    csv_free(&parser);
}

// --- XLSX --------------------------------------------------------------------

// One XML part walked with expat; element names without their namespace.
class xml_walk {
public:
    using start_fn = std::function<void(std::string_view name, const char** attributes)>;
    using end_fn = std::function<void(std::string_view name)>;
    using text_fn = std::function<void(std::string_view text)>;

    xml_walk(start_fn start, end_fn end, text_fn text)
        : start_(std::move(start)), end_(std::move(end)), text_(std::move(text))
    {
    }

    // Parses the whole part in one call and reports faults with the parser's line number in the
    // message. The object is the callbacks' user data, so it must live until the call returns,
    // which a temporary in a full expression does.
    void run(const std::string& file_name, const std::string& member, const std::string& bytes)
    {
        // With a namespace separator expat reports names as "uri|local". This makes matching
        // independent of the prefix a writer chose.
        XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
        if (!parser)
            throw Error({file_name, member}, "out of memory");
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, on_start, on_end);
        XML_SetCharacterDataHandler(parser, on_text);
        try {
            // The last argument marks the input as complete, so a document cut off in the middle
            // is an error.
            if (XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) != XML_STATUS_OK) {
                const std::string reason = std::string("not well-formed XML at line ") +
                                           std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                                           XML_ErrorString(XML_GetErrorCode(parser));
                // Thrown inside the try block so that the handler below frees the parser; the
                // message is built first because it still reads from the parser.
                throw Error({file_name, member}, reason);
            }
        } catch (...) {
            XML_ParserFree(parser);
            throw;
        }
        XML_ParserFree(parser);
    }

    // The attribute of this local name; "" when there is none.
    static std::string_view attribute(const char** attributes, std::string_view name)
    {
        // expat gives attributes as name, value, name, value, ended by a null pointer.
        for (const char** a = attributes; *a; a += 2)
            if (local_name(a[0]) == name)
                return a[1];
        return {};
    }

private:
    static std::string_view local_name(const char* name)
    {
        const std::string_view n(name);
        // The last bar is the separator; a name without one has no namespace and is taken whole.
        const std::size_t bar = n.rfind('|');
        return bar == std::string_view::npos ? n : n.substr(bar + 1);
    }
    static void on_start(void* self, const char* name, const char** attributes)
    {
        static_cast<xml_walk*>(self)->start_(local_name(name), attributes);
    }
    static void on_end(void* self, const char* name) { static_cast<xml_walk*>(self)->end_(local_name(name)); }
    // expat may deliver one run of text in several pieces, so the handlers must append and not
    // assign.
    static void on_text(void* self, const char* text, int length)
    {
        static_cast<xml_walk*>(self)->text_(std::string_view(text, static_cast<std::size_t>(length)));
    }

    start_fn start_;
    end_fn end_;
    text_fn text_;
};

bool has_member(const zip_reader& zip, const std::string& member)
{
    const std::vector<std::string> members = zip.members();
    return std::find(members.begin(), members.end(), member) != members.end();
}

// The member of the chosen sheet: workbook.xml names the sheets in their
// order, its relationships say which part holds each.
std::string sheet_member(const std::string& file_name, const zip_reader& zip, const std::optional<std::string>& sheet)
{
    // Kept in workbook order, since the first one is used when no sheet is asked for.
    std::vector<std::pair<std::string, std::string>> sheets; // name, relationship id
    xml_walk(
        [&](std::string_view name, const char** attributes) {
            // "id" finds r:id by its local name; sheetId is a different name and is not mistaken
            // for it.
            if (name == "sheet")
                sheets.emplace_back(xml_walk::attribute(attributes, "name"), xml_walk::attribute(attributes, "id"));
        },
        [](std::string_view) {}, [](std::string_view) {})
        .run(file_name, "xl/workbook.xml", zip.read_member("xl/workbook.xml"));
    if (sheets.empty())
        throw Error({file_name, "xl/workbook.xml"}, "the workbook has no sheet");
    auto chosen = sheets.begin();
    if (sheet) {
        // Sheet names are compared exactly, letter case included; on a miss the error lists the
        // names there are.
        chosen = std::find_if(sheets.begin(), sheets.end(), [&](const auto& s) { return s.first == *sheet; });
        if (chosen == sheets.end()) {
            std::string names;
            for (const auto& s : sheets)
                names += (names.empty() ? "\"" : ", \"") + s.first + "\"";
            throw Error({file_name}, "no sheet \"" + *sheet + "\"; the workbook holds " + names);
        }
    }
    std::string target;
    const std::string rels = "xl/_rels/workbook.xml.rels";
    xml_walk(
        [&](std::string_view name, const char** attributes) {
            // Needs the sheet chosen above: its relationship id is the key into this second part.
            if (name == "Relationship" && xml_walk::attribute(attributes, "Id") == chosen->second)
                target = xml_walk::attribute(attributes, "Target");
        },
        [](std::string_view) {}, [](std::string_view) {})
        .run(file_name, rels, zip.read_member(rels));
    if (target.empty())
        throw Error({file_name, rels}, "no part for sheet \"" + chosen->first + "\"");
    // A target with a leading slash counts from the archive's root, others from the workbook's
    // folder: "/xl/worksheets/sheet1.xml" loses its slash, and "worksheets/sheet1.xml" gets "xl/"
    // in front. Both end up as the same member name.
    return target.front() == '/' ? target.substr(1) : "xl/" + target;
}

// The shared strings in their order; rich text runs joined, phonetic runs left out.
std::vector<std::string> shared_strings(const std::string& file_name, const zip_reader& zip)
{
    const std::string member = "xl/sharedStrings.xml";
    std::vector<std::string> strings;
    // The part is optional in a workbook, for one that holds only numbers or inline strings. A
    // cell that refers to a shared string all the same is refused in read_xlsx.
    if (!has_member(zip, member))
        return strings;
    int phonetic = 0;
    bool in_text = false;
    xml_walk(
        [&](std::string_view name, const char**) {
            // An entry is added even for an empty string, because cells refer to strings by
            // position and a skipped one would shift those after it.
            if (name == "si")
                strings.emplace_back();
            else if (name == "rPh")
                ++phonetic;
            else if (name == "t")
                in_text = phonetic == 0 && !strings.empty();
        },
        [&](std::string_view name) {
            if (name == "rPh")
                --phonetic;
            else if (name == "t")
                in_text = false;
        },
        [&](std::string_view text) {
            // A string may be split over several runs, each with its own text element; appending
            // to the last entry joins them.
            if (in_text)
                strings.back() += text;
        })
        .run(file_name, member, zip.read_member(member));
    return strings;
}

// Column of a cell reference ("BC12" -> 54), counted from 0; no value when
// the reference holds no column letters or more than a sheet has.
std::optional<std::size_t> reference_column(std::string_view reference)
{
    // Letters are digits of base 26 running from 1 to 26. For "BC12", B gives 2, C gives 2 * 26 +
    // 3 = 55, and the result counted from 0 is 54.
    std::size_t column = 0;
    std::size_t letters = 0;
    for (const char c : reference) {
        if (c < 'A' || c > 'Z')
            break;
        column = column * 26 + static_cast<std::size_t>(c - 'A' + 1);
        ++letters;
    }
    // 16384 is the column XFD, the last one a sheet has. The letter count also refuses long
    // references whose sum may have wrapped around.
    if (letters == 0 || letters > 3 || column > 16384)
        return std::nullopt;
    return column - 1;
}

// A number cell as the spreadsheet shows it in a general format: a whole
// number without decimals, whatever digits the writer stored ("100.000000"
// is the spot 100); anything else as stored.
std::string number_cell_text(const std::string& stored)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), value);
    // Text that is not wholly a number, such as an empty cell, stays as stored, and so does 100.5.
    // The bound keeps the conversion to long long in range and within the whole numbers a double
    // holds exactly; it also turns infinity away, while NaN fails the comparison with itself.
    if (ec != std::errc{} || end != stored.data() + stored.size() || std::trunc(value) != value ||
        std::fabs(value) >= 1e15)
        return stored;
    return std::to_string(static_cast<long long>(value));
}

void read_xlsx(const std::string& file_name, std::string bytes, const std::optional<std::string>& sheet,
               const row_sink& sink)
{
    // The archive takes over the bytes, and the parts are read from it one by one below.
    const zip_reader zip(archive_bytes{std::move(bytes)}, file_name);
    const std::string member = sheet_member(file_name, zip, sheet);
    const std::vector<std::string> strings = shared_strings(file_name, zip);

    std::vector<std::string> cells;
    int row = 0;
    std::size_t column = 0;
    std::string type, value, inline_text;
    int phonetic = 0;
    // Tells the text handler where characters belong; outside the two known elements, as in a
    // formula, they are dropped.
    enum class in { nothing, value_element, inline_string } reading = in::nothing;
    const auto bad_cell = [&](const std::string& reason) { throw Error({file_name, member, row}, reason); };
    xml_walk(
        [&](std::string_view name, const char** attributes) {
            if (name == "row") {
                const std::optional<int> r = parse_whole_number(xml_walk::attribute(attributes, "r"));
                // The stored row number is used if it moves forward, else the next number is
                // taken, so row numbers strictly increase. After row 2, a row marked 5 becomes 5,
                // and one without a number becomes 3.
                row = r && *r > row ? *r : row + 1;
                cells.clear();
                column = 0;
            } else if (name == "c") {
                const std::string_view reference = xml_walk::attribute(attributes, "r");
                // Writers may leave empty cells out, so the reference sets the position: A2
                // followed by D2 puts the second value in column 3, not 1. A cell without a
                // reference goes to the column after the last one.
                if (!reference.empty()) {
                    const std::optional<std::size_t> c = reference_column(reference);
                    if (!c)
                        bad_cell("cell reference \"" + std::string(reference) + "\" names no column");
                    column = *c;
                }
                // Type and texts are reset for each cell, or an empty cell would inherit the value
                // of the one before it.
                type = xml_walk::attribute(attributes, "t");
                value.clear();
                inline_text.clear();
            } else if (name == "v") {
                reading = in::value_element;
            } else if (name == "rPh") {
                ++phonetic;
            } else if (name == "t" && phonetic == 0) {
                reading = in::inline_string;
            }
        },
        [&](std::string_view name) {
            if (name == "v" || name == "t") {
                reading = in::nothing;
            } else if (name == "rPh") {
                --phonetic;
            } else if (name == "c") {
                std::string text;
                if (type == "s") {
                    const std::optional<int> index = parse_whole_number(value);
                    // The index comes from the file, so it is checked against the table before it
                    // is used.
                    if (!index || *index < 0 || static_cast<std::size_t>(*index) >= strings.size())
                        bad_cell("shared string \"" + value + "\" is not in the workbook");
                    text = strings[static_cast<std::size_t>(*index)];
                } else if (type == "inlineStr") {
                    text = inline_text;
                } else if (type.empty() || type == "n") {
                    text = number_cell_text(value);
                } else {
                    text = value; // formula results, booleans as written
                }
                // Fills skipped columns with empty strings, which read as blank cells later.
                if (cells.size() <= column)
                    cells.resize(column + 1);
                cells[column] = std::move(text);
                // Sets the default place for a following cell that carries no reference.
                ++column;
            } else if (name == "row") {
                // The row is passed on when it closes, with its cells complete.
                sink(row, cells);
            }
        },
        [&](std::string_view text) {
            if (reading == in::value_element)
                value += text;
            else if (reading == in::inline_string)
                inline_text += text;
        })
        .run(file_name, member, zip.read_member(member));
}

// The file name alone decides; whatever does not end in .xlsx is read as CSV.
bool is_xlsx(const std::string& file_name)
{
    return ascii_lower(file_name).ends_with(".xlsx");
}

// --- columns -----------------------------------------------------------------

// A header as it is compared: trimmed, ASCII letters in lower case, a unit in
// brackets at the end dropped ("X [mm]" -> "x").
std::string header_key(std::string_view header)
{
    // Lower-cased before the unit is looked for, so "[MM]" is dropped as well. The trim after the
    // cut removes the blank that stood before the bracket.
    std::string key = ascii_lower(trim_blanks(header));
    for (const char* unit : {"[mm]", "(mm)"})
        if (key.ends_with(unit))
            key = std::string(trim_blanks(std::string_view(key).substr(0, key.size() - std::string_view(unit).size())));
    return key;
}

// Indexes both fields() and column_map, so the order here and in the table must stay the same.
// field_count must stay last, as it gives the size of both.
enum field { id_field, x_field, y_field, z_field, robot_field, gun_field, field_count };

struct field_names {
    const char* what; // for messages
    // Tried from first to last; the first one is also the key parse_plan_columns accepts for this
    // field.
    std::vector<const char*> usual;
    // Pointer to the member of plan_columns that holds the user's header for this field, so one
    // loop serves the six fields.
    std::optional<std::string> plan_columns::*chosen;
    bool required;
};

const std::array<field_names, field_count>& fields()
{
    static const std::array<field_names, field_count> all{{
        {"spot identifier", {"id", "spot", "spot id", "spot_id", "punkt", "name", "nazwa"}, &plan_columns::id, true},
        {"X", {"x"}, &plan_columns::x, true},
        {"Y", {"y"}, &plan_columns::y, true},
        {"Z", {"z"}, &plan_columns::z, true},
        {"robot", {"robot", "station", "roboter", "stacja"}, &plan_columns::robot, false},
        {"gun", {"gun", "zange", "pistolet"}, &plan_columns::gun, false},
    }};
    return all;
}

using column_map = std::array<std::optional<std::size_t>, field_count>;

column_map find_columns(const weld_plan& plan, const plan_columns& chosen)
{
    std::vector<std::string> keys;
    for (const std::string& h : plan.headers)
        keys.push_back(header_key(h));
    // The searched name is reduced like the headers, so a given "Pos X" finds the header "pos x
    // [mm]". Of two equal headers the leftmost is used.
    const auto column_of = [&](std::string_view name) -> std::optional<std::size_t> {
        const auto it = std::find(keys.begin(), keys.end(), header_key(name));
        return it == keys.end() ? std::nullopt : std::optional(static_cast<std::size_t>(it - keys.begin()));
    };
    column_map columns;
    std::vector<std::string> missing;
    for (std::size_t f = 0; f < field_count; ++f) {
        const field_names& names = fields()[f];
        const std::optional<std::string>& given = chosen.*names.chosen;
        // A header named by the user must exist, for optional fields too; there is no fall back to
        // the usual names, which could silently pick a different column.
        if (given) {
            columns[f] = column_of(*given);
            if (!columns[f])
                missing.push_back("\"" + *given + "\" (the " + names.what + " column given)");
            continue;
        }
        // The order of the names decides, not that of the columns: with headers "name" and "id"
        // the column "id" is the identifier, wherever it stands.
        for (const char* usual : names.usual) {
            if ((columns[f] = column_of(usual)))
                break;
        }
        if (!columns[f] && names.required) {
            std::string usual;
            for (const char* u : names.usual)
                usual += (usual.empty() ? "" : ", ") + std::string(u);
            missing.push_back(std::string("the ") + names.what + " (" + usual + ")");
        }
    }
    // Missing columns are gathered first, so one message tells them together with the headers that
    // were found.
    if (!missing.empty()) {
        std::string what;
        for (const std::string& m : missing)
            what += (what.empty() ? "" : ", ") + m;
        std::string found;
        for (const std::string& h : plan.headers)
            found += (found.empty() ? "\"" : ", \"") + h + "\"";
        throw Error({plan.file, std::nullopt, plan.header_row}, "no column for " + what + "; the header row holds " +
                                                                    (found.empty() ? "nothing" : found) +
                                                                    " (--plan-columns names other headers)");
    }
    return columns;
}

// --- rows --------------------------------------------------------------------

class plan_builder {
public:
    // Keeps references to both arguments, which must outlive the builder.
    plan_builder(weld_plan& plan, const plan_options& options) : plan_(plan), options_(options) {}

    void row(int number, std::vector<std::string>& cells)
    {
        // A row without cells counts as blank too, as all_of is true for an empty range.
        const bool blank =
            std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return trim_blanks(c).empty(); });
        if (blank)
            return;
        if (!columns_) {
            // Stored before the columns are looked up, because find_columns reads the headers from
            // the plan and puts the row number into its error.
            plan_.header_row = number;
            plan_.headers = cells;
            columns_ = find_columns(plan_, options_.columns);
            return;
        }
        spot(number, cells);
    }

    // To be called after the last row; it catches files that are empty or hold blank rows alone.
    void finish() const
    {
        if (!columns_)
            throw Error({plan_.file}, "the plan holds no header row");
    }

private:
    // An unmapped column and a row too short for it both read as empty text. The view points into
    // `cells` and must not outlive the row; the header must have been taken before.
    std::string_view cell(const std::vector<std::string>& cells, field f) const
    {
        const std::optional<std::size_t>& c = (*columns_)[f];
        return c && *c < cells.size() ? trim_blanks(cells[*c]) : std::string_view();
    }

    void spot(int number, const std::vector<std::string>& cells)
    {
        planned_spot s;
        s.row = number;
        s.id = std::string(cell(cells, id_field));
        // Problems are collected and not returned at the first one, so a bad row is reported once
        // with everything wrong in it.
        std::string problems;
        const auto problem = [&](const std::string& p) { problems += (problems.empty() ? "" : "; ") + p; };
        if (s.id.empty())
            problem("no spot identifier");
        // An empty coordinate is a problem as well, since the empty text is no number.
        for (auto [f, target] : {std::pair{x_field, &s.x}, std::pair{y_field, &s.y}, std::pair{z_field, &s.z}}) {
            const std::string_view text = cell(cells, f);
            const std::optional<double> value = parse_plan_number(text);
            if (value)
                *target = *value;
            else
                problem(std::string(fields()[f].what) + " \"" + std::string(text) + "\" is not a number");
        }
        // The identifier is noted even if the row has other problems, so a later row with it is
        // reported as a repeat of this one. With ids_ignore_case "P1" and "p1" collide, as they
        // would in a match by name.
        if (!s.id.empty()) {
            const std::string key = options_.ids_ignore_case ? ascii_lower(s.id) : s.id;
            const auto [it, first] = rows_of_ids_.emplace(key, number);
            if (!first)
                problem("identifier \"" + s.id + "\" is on row " + std::to_string(it->second) + " already");
        }
        // A row ends up either in bad_rows or in spots, so the comparison sees complete spots with
        // distinct identifiers.
        if (!problems.empty()) {
            plan_.bad_rows.push_back({number, problems});
            return;
        }
        // Empty text leaves the field without a value, which the comparison takes as no robot
        // planned and not as a robot with an empty name.
        for (auto [f, target] : {std::pair{robot_field, &s.robot}, std::pair{gun_field, &s.gun}}) {
            const std::string_view text = cell(cells, f);
            if (!text.empty())
                *target = std::string(text);
        }
        plan_.spots.push_back(std::move(s));
    }

    weld_plan& plan_;
    const plan_options& options_;
    std::optional<column_map> columns_;
    std::unordered_map<std::string, int> rows_of_ids_;
};

} // namespace

std::optional<double> parse_plan_number(std::string_view text)
{
    std::string t(trim_blanks(text));
    // std::from_chars takes no leading plus, so it is removed here.
    if (!t.empty() && t.front() == '+')
        t.erase(0, 1);
    // a decimal comma, as Polish and German spreadsheets write it; with a
    // point as well it would be a thousands separator, which is not taken
    const std::size_t comma = t.find(',');
    // "1,5" becomes 1.5 and "1,234" becomes 1.234, while "1.234,5" and "1,234,567" give no value
    // because the comma's meaning would be unclear.
    if (comma != std::string::npos) {
        if (t.find('.') != std::string::npos || t.find(',', comma + 1) != std::string::npos)
            return std::nullopt;
        t[comma] = '.';
    }
    // Keeps out words such as "inf" and "nan", which std::from_chars would accept; "-inf" passes
    // here and is stopped by the isfinite test.
    if (t.empty() || !(std::isdigit(static_cast<unsigned char>(t.front())) || t.front() == '-' || t.front() == '.'))
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The number must fill the whole text, so "12 mm" is refused rather than read as 12.
    if (ec != std::errc{} || end != t.data() + t.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

plan_columns parse_plan_columns(std::string_view text)
{
    plan_columns columns;
    std::size_t start = 0;
    // The loop also runs with start at the end of the text, so an empty argument or a trailing
    // comma, as in "id=Punkt,", yields an empty pair and is refused below. After the last real
    // pair start lies one past the end and the loop stops.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string_view pair = text.substr(start, end - start);
        // The first equals sign splits the pair, so a header may contain others; a comma cannot be
        // part of one, as it ends the pair.
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos)
            throw Error("--plan-columns: \"" + std::string(pair) + "\" is not KEY=HEADER");
        const std::string key = ascii_lower(trim_blanks(pair.substr(0, equals)));
        const std::string header(trim_blanks(pair.substr(equals + 1)));
        const auto it = std::find_if(fields().begin(), fields().end(),
                                     [&](const field_names& f) { return header_key(f.usual.front()) == key; });
        if (it == fields().end())
            throw Error("--plan-columns: unknown key \"" + key + "\" (id, x, y, z, robot, gun)");
        if (header.empty())
            throw Error("--plan-columns: no header for \"" + key + "\"");
        // A key given twice keeps its last header.
        columns.*(it->chosen) = header;
        start = end + 1;
    }
    return columns;
}

weld_plan read_weld_plan(const std::string& file_name, std::string bytes, const plan_options& options)
{
    weld_plan plan;
    plan.file = file_name;
    plan_builder builder(plan, options);
    // The plan is filled through the builder while the reader runs, so the sink may be used only
    // during this call.
    const row_sink sink = [&](int row, std::vector<std::string>& cells) { builder.row(row, cells); };
    if (is_xlsx(file_name))
        read_xlsx(file_name, std::move(bytes), options.sheet, sink);
    else
        read_csv(file_name, std::move(bytes), sink);
    // Must follow the reader, when it is known whether a header row turned up.
    builder.finish();
    return plan;
}

weld_plan read_weld_plan_file(const std::filesystem::path& file, const plan_options& options)
{
    // The path in UTF-8 serves as the plan's name in messages, and its ending chooses the reader.
    return read_weld_plan(platform::path_to_utf8(file), platform::read_regular_file(file), options);
}

} // namespace ruvex
