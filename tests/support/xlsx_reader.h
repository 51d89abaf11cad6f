#pragma once

// Reads back a written workbook: unzips it and hands out the parsed XML of its
// parts, with short helpers for what a test wants to say about a sheet ("C5 is
// the number 117", "B4 is the text X with a black fill", "the rule on C5 tests
// E5").

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace ruvex::test {

struct Border {
    std::string left, right, top, bottom; // line style, "" for none
    bool operator==(const Border&) const = default;
};

// The cell format of a cell as the styles part describes it.
struct CellStyle {
    bool bold = false;
    bool italic = false;
    double font_size = 0;
    std::string font_color; // rgb, "" for the default
    int rotation = 0;
    std::string horizontal, vertical; // "" for the default
    std::string fill_pattern;         // "" for none
    std::string fill_rgb;             // foreground colour of a solid fill
    Border border;
    std::string number_format; // "" for General
    bool wrap = false;
    bool operator==(const CellStyle&) const = default;
};

struct Cell {
    bool present = false;
    std::string type; // "n" number, "s" shared, "inlineStr", "str", "b", ...
    std::optional<double> number;
    std::optional<std::string> text;
    int style = 0;
    bool is_number(double value) const { return type == "n" && number && *number == value; }
    bool is_text(const std::string& value) const { return text && *text == value; }
    // present, but neither value nor text
    bool is_blank() const { return present && !number && !text; }
};

// One conditional rule as stored with its range.
struct Rule {
    std::string sqref;
    std::string type;
    int priority = 0;
    std::string formula;
    std::string text; // the text attribute of a containsText rule
    std::string fill_rgb, font_rgb;
};

struct Comment {
    std::string text;
    int width_px = 0, height_px = 0;
};

// The anchor of a picture in the sheet's drawing.
struct Anchor {
    std::string kind;    // "twoCellAnchor", "oneCellAnchor", "absoluteAnchor"
    std::string edit_as; // "absolute": neither moves nor sizes with cells
    int col = 0, row = 0;
    long long col_offset_emu = 0, row_offset_emu = 0;
    // the lower right corner; a spreadsheet program draws the picture to it
    int to_col = 0, to_row = 0;
    long long to_col_offset_emu = 0, to_row_offset_emu = 0;
    long long width_emu = 0, height_emu = 0;
    std::string image_member;
};

class Xlsx;

class Sheet {
public:
    Sheet(const Xlsx& book, std::string member);

    const pugi::xml_document& xml() const { return *xml_; }
    Cell cell(const std::string& ref) const;
    CellStyle style(const std::string& ref) const;
    // the sheetData rows that hold at least one cell, as row numbers
    std::vector<int> rows_with_cells() const;
    std::vector<std::string> merges() const;
    std::string autofilter() const;
    // first scrolling row and column as a cell name ("A4"), "" when not frozen
    std::string frozen_at() const;
    std::string selected_cell() const;
    bool gridlines_hidden() const;
    bool tab_selected() const;
    // in Excel's character units, as Excel shows them; nullopt when not set
    std::optional<double> column_width(const std::string& column) const;
    std::optional<double> row_height(int row) const;
    std::vector<Rule> rules(const std::string& sqref) const;
    std::vector<Rule> all_rules() const;
    // The rules that cover one cell, whatever range list they are stored
    // with, by priority; each formula as it reads for that cell (relative
    // references moved from the first cell of the rule's range list).
    std::vector<Rule> rules_on(const std::string& ref) const;
    // Fill and font colour the cell shows through its rules: those of the
    // first rule by priority whose condition holds for the cell values of the
    // sheet; nothing when none does. Knows the text-contains formula
    // NOT(ISERROR(SEARCH("v",REF))) only, and throws on any other.
    std::optional<std::pair<std::string, std::string>> rule_colours(const std::string& ref) const;
    std::map<std::string, Comment> comments() const;
    std::vector<Anchor> pictures() const;
    // hyperlink target of a cell, "" for none
    std::string hyperlink(const std::string& ref) const;

private:
    std::string related(const std::string& type_suffix) const;
    struct RuleArea;
    const std::vector<RuleArea>& rule_areas() const;

    std::shared_ptr<const Xlsx> book_; // keeps the workbook alive with its sheet
    std::string member_;
    std::shared_ptr<pugi::xml_document> xml_;
    std::map<std::string, pugi::xml_node> cells_;
    // the rules with their range lists taken apart, on first use
    mutable std::shared_ptr<const std::vector<RuleArea>> rule_areas_;
};

// Throws when an XML part of a workbook is not well-formed XML 1.0, as a
// strict parser reads it.
void check_well_formed(const std::string& member, const std::string& data);

class Xlsx {
public:
    // Reads every part and checks each XML part with a strict parser.
    explicit Xlsx(const std::filesystem::path& file);

    bool has(const std::string& member) const { return state_->members.count(member) != 0; }
    const std::string& bytes(const std::string& member) const;
    // parsed on first use; throws when the member is missing or malformed
    std::shared_ptr<pugi::xml_document> xml(const std::string& member) const;

    std::vector<std::string> sheet_names() const;
    // position of the sheet shown on opening, counted from 0
    int active_sheet() const;
    Sheet sheet(const std::string& name) const;

    // docProps/core.xml and docProps/app.xml by element name, e.g. "dc:title"
    std::string core(const std::string& element) const;
    std::string app(const std::string& element) const;

    std::string shared_string(int index) const;
    CellStyle cell_style(int xf) const;
    // fill and font colour of a differential format
    std::pair<std::string, std::string> dxf_colours(int dxf) const;

    // member a relationship of `member` points at, by target type suffix
    std::string relationship(const std::string& member, const std::string& type_suffix,
                             const std::string& id = "") const;

private:
    struct State {
        std::map<std::string, std::string> members;
        std::map<std::string, std::shared_ptr<pugi::xml_document>> parsed;
    };
    // shared by copies, so a Sheet may outlive the Xlsx it came from
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// readable failure messages
std::ostream& operator<<(std::ostream& os, const Border& b);
std::ostream& operator<<(std::ostream& os, const CellStyle& s);

// Column letters <-> numbers counted from 1.
int column_number(const std::string& letters);
std::string column_letters(int number);

} // namespace ruvex::test
