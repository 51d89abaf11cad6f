/*
 * Opens a workbook as a ZIP, holds its members in memory and answers questions about sheets from
 * the parsed XML. The constructor loads and checks the whole archive first; later lookups go from
 * a member name through its relationships to another member, and from a cell to the shared strings
 * and style tables. Parsed documents are cached in a state that copies of the workbook share, and
 * the node handles used throughout point into those cached documents. Conditional rules take a
 * longer path: they are read, split into boxes once per sheet, shifted to the cell asked about,
 * and then evaluated against the cell values.
 */
#include "support/xlsx_reader.h"

#include "platform/platform.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace ruvex::test {

namespace {

// Keeps the trailing slash and gives "" for a member at the root, so callers can append a file
// name in both cases: "xl/workbook.xml" gives "xl/".
std::string directory_of(const std::string& member)
{
    const auto slash = member.rfind('/');
    return slash == std::string::npos ? std::string() : member.substr(0, slash + 1);
}

// Resolves "../drawings/x.xml" against the folder of `base`.
std::string resolve(const std::string& base, const std::string& target)
{
    // A leading slash means the target counts from the package root; member names carry no such
    // slash, so it is cut off.
    if (!target.empty() && target[0] == '/')
        return target.substr(1);
    // The joined path is split at "/" and each ".." drops the part before it. From
    // "xl/worksheets/sheet1.xml", the target "../drawings/x.xml" becomes
    // "xl/worksheets/../drawings/x.xml" and ends as "xl/drawings/x.xml".
    std::vector<std::string> parts;
    std::string path = directory_of(base) + target;
    std::size_t start = 0;
    // The "<=" lets the last part be handled when start equals the length; that part is then empty
    // and ignored, and start moves past the end, which stops the loop.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            // A ".." with nothing left to drop is ignored, so the result cannot climb above the
            // package root.
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& p : parts)
        result += (result.empty() ? "" : "/") + p;
    return result;
}

std::string text_of(pugi::xml_node node)
{
    // a string item or a rich text: every <t> below it
    std::string text;
    // Matching on the local name finds the elements whatever namespace prefix the writer used. The
    // runs of a rich text are joined in document order with nothing between them.
    for (pugi::xpath_node t : node.select_nodes(".//*[local-name()='t']"))
        text += t.node().text().get();
    return text;
}

// Gives six hex digits from an eight-digit value, "FF000000" becoming "000000". A missing node, or
// a colour given without an rgb attribute, yields "".
std::string rgb_of(pugi::xml_node colour)
{
    std::string rgb = colour.attribute("rgb").value();
    if (rgb.size() == 8)
        rgb = rgb.substr(2); // drop the alpha byte
    return rgb;
}

// Reads a length in points from a VML style and converts it to pixels at 96 per inch: "width:96pt"
// gives 96 * 4 / 3 = 128. The key becomes part of a regular expression, and a length that is
// absent or in another unit gives 0.
double vml_px(const std::string& style, const std::string& key)
{
    const std::regex re(key + ":([0-9.]+)pt");
    std::smatch m;
    if (!std::regex_search(style, m, re))
        return 0;
    return std::stod(m[1]) * 4.0 / 3.0;
}

} // namespace

std::ostream& operator<<(std::ostream& os, const Border& b)
{
    return os << "{left " << b.left << ", right " << b.right << ", top " << b.top << ", bottom " << b.bottom << "}";
}

// Prints each field that operator== compares, so a failed comparison shows where two styles
// differ; a field added to CellStyle belongs here too.
std::ostream& operator<<(std::ostream& os, const CellStyle& s)
{
    return os << "{bold " << s.bold << ", italic " << s.italic << ", size " << s.font_size << ", colour "
              << s.font_color << ", rotation " << s.rotation << ", h " << s.horizontal << ", v " << s.vertical << ", wrap " << s.wrap
              << ", fill " << s.fill_pattern << " " << s.fill_rgb << ", border " << s.border << ", number format "
              << s.number_format << "}";
}

// Reads the letters as base 26 with digits 1 to 26 and no zero: "AA" is 1 * 26 + 1 = 27. Lower
// case is accepted; anything but letters is not checked for.
int column_number(const std::string& letters)
{
    int n = 0;
    for (char c : letters)
        n = n * 26 + (std::toupper(static_cast<unsigned char>(c)) - 'A' + 1);
    return n;
}

std::string column_letters(int number)
{
    std::string letters;
    // Taking 1 off before dividing is what makes up for the missing zero digit: 26 gives "Z" and
    // stops, 27 gives "A" and then another "A". A number below 1 gives an empty string.
    for (int n = number; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

Xlsx::Xlsx(const std::filesystem::path& file)
{
    int err = 0;
    zip_t* za = zip_open(platform::path_to_utf8(file).c_str(), ZIP_RDONLY, &err);
    if (!za)
        throw std::runtime_error("not a zip file: " + file.string());
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!f) {
            zip_close(za);
            throw std::runtime_error("cannot read member " + std::string(st.name));
        }
        // The buffer gets the member's uncompressed size up front, so one read can fill it.
        std::string data(static_cast<std::size_t>(st.size), '\0');
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        state_->members[st.name] = std::move(data);
    }
    // All members are in memory by now, so the archive is closed before the checks, which may
    // throw and would otherwise leave it open.
    zip_close(za);
    for (const auto& [name, data] : state_->members)
        check_well_formed(name, data);
}

// Judges by the file name suffix alone; pictures and other members pass unread. An empty member
// with one of the XML suffixes is rejected, since a document needs a root element.
void check_well_formed(const std::string& member, const std::string& data)
{
    const auto ends_with = [&](const char* suffix) { return member.ends_with(suffix); };
    if (!ends_with(".xml") && !ends_with(".rels") && !ends_with(".vml"))
        return;
    // expat rejects every character XML 1.0 forbids, raw or as a reference,
    // as a spreadsheet program does; pugixml lets them through.
    XML_Parser parser = XML_ParserCreate(nullptr);
    // The final argument tells expat that this is the whole input, so a document that breaks off
    // early counts as an error too.
    const bool ok = XML_Parse(parser, data.data(), static_cast<int>(data.size()), 1) == XML_STATUS_OK;
    std::string problem;
    // The message and position are read while the parser still exists; it is freed before the
    // throw so that neither outcome leaks it.
    if (!ok)
        problem = member + ": not well-formed XML: " + XML_ErrorString(XML_GetErrorCode(parser)) + " at line " +
                  std::to_string(XML_GetCurrentLineNumber(parser)) + ", column " +
                  std::to_string(XML_GetCurrentColumnNumber(parser));
    XML_ParserFree(parser);
    if (!ok)
        throw std::runtime_error(problem);
}

// The reference points into the shared state and stays valid while a copy of this workbook, or a
// sheet made from it, is alive.
const std::string& Xlsx::bytes(const std::string& member) const
{
    const auto it = state_->members.find(member);
    if (it == state_->members.end())
        throw std::runtime_error("workbook has no member " + member);
    return it->second;
}

std::shared_ptr<pugi::xml_document> Xlsx::xml(const std::string& member) const
{
    // The cache entry keeps the document alive after the returned pointer is gone. Callers depend
    // on this when they loop over nodes of xml(...) without storing the pointer. If parsing
    // throws, the entry stays null and the next call tries again.
    auto& doc = state_->parsed[member];
    if (!doc) {
        const std::string& data = bytes(member);
        auto parsed = std::make_shared<pugi::xml_document>();
        const pugi::xml_parse_result r = parsed->load_buffer(data.data(), data.size());
        if (!r)
            throw std::runtime_error(member + ": " + r.description());
        doc = parsed;
    }
    return doc;
}

// Finds the first relationship whose type ends in the suffix and, if an id is given, whose Id
// equals it. The suffixes passed in begin with "/", so they match the whole last segment of the
// type. Gives "" when the member has no relationships or none fits.
std::string Xlsx::relationship(const std::string& member, const std::string& type_suffix, const std::string& id) const
{
    // Relationships sit in a "_rels" folder beside their member: "xl/workbook.xml" has them in
    // "xl/_rels/workbook.xml.rels".
    const std::string rels = directory_of(member) + "_rels/" + member.substr(directory_of(member).size()) + ".rels";
    if (!has(rels))
        return "";
    for (pugi::xml_node r : xml(rels)->document_element().children("Relationship")) {
        const std::string type = r.attribute("Type").value();
        const bool type_ok = type.size() >= type_suffix.size() &&
                             type.compare(type.size() - type_suffix.size(), type_suffix.size(), type_suffix) == 0;
        if (type_ok && (id.empty() || id == r.attribute("Id").value())) {
            // An external target is an address outside the package, so resolving it against the
            // member's folder would garble it; it is returned as stored.
            if (std::string(r.attribute("TargetMode").value()) == "External")
                return r.attribute("Target").value();
            return resolve(member, r.attribute("Target").value());
        }
    }
    return "";
}

std::vector<std::string> Xlsx::sheet_names() const
{
    std::vector<std::string> names;
    for (pugi::xml_node s : xml("xl/workbook.xml")->document_element().child("sheets").children("sheet"))
        names.push_back(s.attribute("name").value());
    return names;
}

// Any missing element on the way gives a null node, whose attribute falls back to 0, the first
// sheet.
int Xlsx::active_sheet() const
{
    return xml("xl/workbook.xml")
        ->document_element()
        .child("bookViews")
        .child("workbookView")
        .attribute("activeTab")
        .as_int(0);
}

// The workbook part knows a sheet by name and relationship id only; the id leads to the member
// that holds its cells.
Sheet Xlsx::sheet(const std::string& name) const
{
    for (pugi::xml_node s : xml("xl/workbook.xml")->document_element().child("sheets").children("sheet"))
        if (name == s.attribute("name").value())
            return Sheet(*this, relationship("xl/workbook.xml", "/worksheet", s.attribute("r:id").value()));
    throw std::runtime_error("workbook has no sheet " + name);
}

// The name is compared as written in the XML, prefix included, because pugixml does not resolve
// namespaces. A missing element gives "", a missing member throws.
std::string Xlsx::core(const std::string& element) const
{
    return xml("docProps/core.xml")->document_element().child(element.c_str()).text().get();
}

std::string Xlsx::app(const std::string& element) const
{
    return xml("docProps/app.xml")->document_element().child(element.c_str()).text().get();
}

// Walks the items from the start, as the index is simply the position among the <si> elements,
// counted from 0.
std::string Xlsx::shared_string(int index) const
{
    int i = 0;
    for (pugi::xml_node si : xml("xl/sharedStrings.xml")->document_element().children("si"))
        if (i++ == index)
            return text_of(si);
    throw std::runtime_error("no shared string " + std::to_string(index));
}

// A cell format holds mostly indexes: fontId, fillId and borderId each pick the element at that
// position in their own table. A null node reads as empty text, 0 or false, so whatever the styles
// part leaves out keeps its default.
CellStyle Xlsx::cell_style(int xf_index) const
{
    const pugi::xml_node root = xml("xl/styles.xml")->document_element();
    auto nth = [](pugi::xml_node parent, const char* tag, int n) {
        for (pugi::xml_node c : parent.children(tag))
            if (n-- == 0)
                return c;
        return pugi::xml_node();
    };
    const pugi::xml_node xf = nth(root.child("cellXfs"), "xf", xf_index);
    // Checked explicitly, because a null node here would pass for a plain default format instead
    // of a wrong index.
    if (!xf)
        throw std::runtime_error("no cell format " + std::to_string(xf_index));
    CellStyle s;
    const pugi::xml_node font = nth(root.child("fonts"), "font", xf.attribute("fontId").as_int());
    s.bold = static_cast<bool>(font.child("b"));
    s.italic = static_cast<bool>(font.child("i"));
    s.font_size = font.child("sz").attribute("val").as_double();
    s.font_color = rgb_of(font.child("color"));
    const pugi::xml_node align = xf.child("alignment");
    s.rotation = align.attribute("textRotation").as_int();
    s.horizontal = align.attribute("horizontal").value();
    s.vertical = align.attribute("vertical").value();
    s.wrap = align.attribute("wrapText").as_bool();
    const pugi::xml_node fill = nth(root.child("fills"), "fill", xf.attribute("fillId").as_int()).child("patternFill");
    s.fill_pattern = fill.attribute("patternType").value();
    // These two patterns are the reserved fills at the head of the fill table in ordinary
    // workbooks, so both are reported as no fill.
    if (s.fill_pattern == "none" || s.fill_pattern == "gray125")
        s.fill_pattern.clear();
    s.fill_rgb = rgb_of(fill.child("fgColor"));
    const pugi::xml_node border = nth(root.child("borders"), "border", xf.attribute("borderId").as_int());
    s.border = {border.child("left").attribute("style").value(), border.child("right").attribute("style").value(),
                border.child("top").attribute("style").value(), border.child("bottom").attribute("style").value()};
    const int num_fmt = xf.attribute("numFmtId").as_int();
    // Only formats defined in the workbook have an entry here. A built-in number format id finds
    // none and leaves the text empty.
    for (pugi::xml_node f : root.child("numFmts").children("numFmt"))
        if (f.attribute("numFmtId").as_int() == num_fmt)
            s.number_format = f.attribute("formatCode").value();
    return s;
}

std::pair<std::string, std::string> Xlsx::dxf_colours(int dxf_index) const
{
    int i = 0;
    for (pugi::xml_node dxf : xml("xl/styles.xml")->document_element().child("dxfs").children("dxf"))
        if (i++ == dxf_index)
            return {rgb_of(dxf.child("fill").child("patternFill").child("bgColor")),
                    rgb_of(dxf.child("font").child("color"))};
    throw std::runtime_error("no differential format " + std::to_string(dxf_index));
}

// Copying the workbook copies only the pointer to its shared state, so the sheet uses the same
// members and parsed documents. xml_ must be initialised from member_, not from the parameter,
// which has been moved from; the declaration order in the class ensures member_ is ready by then.
Sheet::Sheet(const Xlsx& book, std::string member)
    : book_(std::make_shared<const Xlsx>(book)), member_(std::move(member)), xml_(book.xml(member_))
{
    for (pugi::xml_node row : xml_->document_element().child("sheetData").children("row"))
        for (pugi::xml_node c : row.children("c"))
            cells_[c.attribute("r").value()] = c;
}

// A cell missing from the sheet is no error: it comes back with present false and style 0. A
// stored cell without a value has present true but no number or text, which is what is_blank looks
// for.
Cell Sheet::cell(const std::string& ref) const
{
    Cell cell;
    const auto it = cells_.find(ref);
    if (it == cells_.end())
        return cell;
    const pugi::xml_node c = it->second;
    cell.present = true;
    cell.style = c.attribute("s").as_int();
    // The format lets a numeric cell omit its type, so a missing attribute means "n".
    cell.type = c.attribute("t") ? c.attribute("t").value() : "n";
    if (cell.type == "s")
        cell.text = book_->shared_string(c.child("v").text().as_int());
    else if (cell.type == "inlineStr")
        cell.text = text_of(c.child("is"));
    else if (cell.type == "str")
        cell.text = c.child("v").text().get();
    else if (c.child("v"))
        cell.number = c.child("v").text().as_double();
    return cell;
}

// A cell that is not stored has style index 0 and so gets the first cell format.
CellStyle Sheet::style(const std::string& ref) const
{
    return book_->cell_style(cell(ref).style);
}

// Rows stored only for their height or format contain no <c> and are left out.
std::vector<int> Sheet::rows_with_cells() const
{
    std::vector<int> rows;
    for (pugi::xml_node row : xml_->document_element().child("sheetData").children("row"))
        if (row.child("c"))
            rows.push_back(row.attribute("r").as_int());
    return rows;
}

std::vector<std::string> Sheet::merges() const
{
    std::vector<std::string> refs;
    for (pugi::xml_node m : xml_->document_element().child("mergeCells").children("mergeCell"))
        refs.push_back(m.attribute("ref").value());
    return refs;
}

std::string Sheet::autofilter() const
{
    return xml_->document_element().child("autoFilter").attribute("ref").value();
}

std::string Sheet::frozen_at() const
{
    const pugi::xml_node pane = xml_->document_element().child("sheetViews").child("sheetView").child("pane");
    if (std::string(pane.attribute("state").value()) != "frozen")
        return "";
    return pane.attribute("topLeftCell").value();
}

// A view with panes stores one selection for each pane, so the one belonging to the active pane is
// looked for. Without a pane both names are empty and the plain selection matches; if nothing
// matches, the first selection is used.
std::string Sheet::selected_cell() const
{
    const pugi::xml_node view = xml_->document_element().child("sheetViews").child("sheetView");
    const pugi::xml_node pane = view.child("pane");
    const std::string active_pane = pane.attribute("activePane").value();
    for (pugi::xml_node s : view.children("selection"))
        if (active_pane == s.attribute("pane").value())
            return s.attribute("activeCell").value();
    return view.child("selection").attribute("activeCell").value();
}

// The attribute is normally left out while gridlines are shown, so only an explicit "0" counts as
// hidden.
bool Sheet::gridlines_hidden() const
{
    const pugi::xml_node view = xml_->document_element().child("sheetViews").child("sheetView");
    return std::string(view.attribute("showGridLines").value()) == "0";
}

bool Sheet::tab_selected() const
{
    return xml_->document_element().child("sheetViews").child("sheetView").attribute("tabSelected").as_bool();
}

std::optional<double> Sheet::column_width(const std::string& column) const
{
    const int n = column_number(column);
    // One <col> element can cover a run of columns from min to max, both included.
    for (pugi::xml_node col : xml_->document_element().child("cols").children("col")) {
        if (n < col.attribute("min").as_int() || n > col.attribute("max").as_int())
            continue;
        // stored widths carry the cell padding of the default font (7 px digits)
        const double pixels = std::round(col.attribute("width").as_double() * 7);
        // Takes the 5 px of padding off again: a stored 9.140625 is 64 px, and (64 - 5) / 7 is
        // about 8.43. Below 12 px the scale is a plain twelfth, and both branches give 1 at
        // exactly 12 px.
        return pixels >= 12 ? (pixels - 5) / 7 : pixels / 12;
    }
    return std::nullopt;
}

// A height counts only when marked as custom; one that the writer stored as automatic gives
// nullopt.
std::optional<double> Sheet::row_height(int row) const
{
    for (pugi::xml_node r : xml_->document_element().child("sheetData").children("row"))
        if (r.attribute("r").as_int() == row && r.attribute("customHeight").as_bool())
            return r.attribute("ht").as_double();
    return std::nullopt;
}

// Lists the rules in document order, not by priority, with the first formula of each and the range
// list as stored.
std::vector<Rule> Sheet::all_rules() const
{
    std::vector<Rule> rules;
    for (pugi::xml_node cf : xml_->document_element().children("conditionalFormatting"))
        for (pugi::xml_node r : cf.children("cfRule")) {
            Rule rule{cf.attribute("sqref").value(),
                      r.attribute("type").value(),
                      r.attribute("priority").as_int(),
                      r.child("formula").text().get(),
                      r.attribute("text").value(),
                      "",
                      ""};
            // Index 0 is a valid differential format, so the attribute's presence is tested and
            // not its value. A rule without one keeps empty colours.
            if (r.attribute("dxfId"))
                std::tie(rule.fill_rgb, rule.font_rgb) = book_->dxf_colours(r.attribute("dxfId").as_int());
            rules.push_back(rule);
        }
    return rules;
}

// Compares the stored range list as text: a rule on "C5:C9" is not found by asking for "C5". Use
// rules_on to ask by cell.
std::vector<Rule> Sheet::rules(const std::string& sqref) const
{
    std::vector<Rule> result;
    for (const Rule& r : all_rules())
        if (r.sqref == sqref)
            result.push_back(r);
    return result;
}

namespace {

// "E4" as column and row, both counted from 1.
std::pair<int, int> parse_ref(const std::string& ref)
{
    // The whole text has to match, with optional "$" signs: "$E$4" gives {5, 4}. Lower case or a
    // bare column such as "E" makes the function throw.
    static const std::regex pattern(R"(\$?([A-Z]{1,3})\$?([0-9]+))");
    std::smatch m;
    if (!std::regex_match(ref, m, pattern))
        throw std::runtime_error("not a cell name: " + ref);
    return {column_number(m[1]), std::stoi(m[2])};
}

// The references of a formula outside its string literals moved by rows and
// columns; $-fixed parts stay.
std::string move_references(const std::string& formula, int rows, int cols)
{
    static const std::regex reference(R"((\$?)([A-Z]{1,3})(\$?)([0-9]+))");
    std::string out;
    bool in_string = false;
    std::string plain;
    // Formula text is collected in `plain` until a quote or the end, then moved and appended. With
    // rows = 2 and cols = 0, SEARCH("A1",E4) becomes SEARCH("A1",E6): the quoted A1 is copied
    // untouched.
    auto flush = [&] {
        std::string moved;
        auto last = plain.cbegin();
        for (std::sregex_iterator it(plain.begin(), plain.end(), reference), end; it != end; ++it) {
            const std::smatch& m = *it;
            moved.append(last, m[0].first);
            // A "$" before the letters fixes the column and one before the digits fixes the row,
            // each by itself: $E4 moved by one row and one column becomes $E5.
            const int col = column_number(m[2]) + (m[1].length() ? 0 : cols);
            const int row = std::stoi(m[4]) + (m[3].length() ? 0 : rows);
            moved += m[1].str() + column_letters(col) + m[3].str() + std::to_string(row);
            last = m[0].second;
        }
        moved.append(last, plain.cend());
        out += moved;
        plain.clear();
    };
    for (char ch : formula) {
        if (ch == '"') {
            // The text before the opening quote has to be written out first, or the literal would
            // land ahead of it. A doubled quote inside a literal closes and reopens it with
            // nothing between, so it is copied as it stands.
            if (!in_string)
                flush();
            in_string = !in_string;
            out += ch;
        } else if (in_string) {
            out += ch;
        } else {
            plain += ch;
        }
    }
    flush();
    return out;
}

// Works byte by byte; the cast to unsigned char is needed because tolower is undefined for
// negative values, which bytes above 127 can be.
std::string lower(std::string text)
{
    for (char& ch : text)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

} // namespace

// One rule with its range list as numbers, columns and rows counted from 1. The box edges are
// inclusive.
struct Sheet::RuleArea {
    Rule rule;
    int first_col = 0, first_row = 0; // the first cell of the range list
    struct Box {
        int col1, row1, col2, row2;
    };
    std::vector<Box> boxes;
};

const std::vector<Sheet::RuleArea>& Sheet::rule_areas() const
{
    // The list is built aside and stored only when complete, so a range that parse_ref rejects
    // leaves the cache empty. Copies of a sheet made afterwards share the finished list.
    if (!rule_areas_) {
        auto areas = std::make_shared<std::vector<RuleArea>>();
        for (const Rule& r : all_rules()) {
            RuleArea area{r, 0, 0, {}};
            std::istringstream ranges(r.sqref);
            for (std::string range; ranges >> range;) {
                const std::size_t colon = range.find(':');
                const auto [c1, r1] = parse_ref(range.substr(0, colon));
                const auto [c2, r2] =
                    colon == std::string::npos ? std::pair{c1, r1} : parse_ref(range.substr(colon + 1));
                // The first cell named in the list is the origin of the rule's relative
                // references, even when a later range lies above or to the left of it. In "C8 C5"
                // the origin is C8.
                if (area.boxes.empty())
                    std::tie(area.first_col, area.first_row) = std::pair{c1, r1};
                // The corners are sorted so that a range written backwards still works in the
                // containment test of rules_on.
                area.boxes.push_back({std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2)});
            }
            areas->push_back(std::move(area));
        }
        rule_areas_ = std::move(areas);
    }
    return *rule_areas_;
}

std::vector<Rule> Sheet::rules_on(const std::string& ref) const
{
    // plain variables, not a structured binding: clang 14 (the fuzz build)
    // cannot capture those in a lambda
    const auto cell = parse_ref(ref);
    const auto col = cell.first;
    const auto row = cell.second;
    std::vector<Rule> result;
    for (const RuleArea& area : rule_areas()) {
        if (std::none_of(area.boxes.begin(), area.boxes.end(), [&](const RuleArea::Box& b) {
                return col >= b.col1 && col <= b.col2 && row >= b.row1 && row <= b.row2;
            }))
            continue;
        Rule r = area.rule;
        // The shift is the distance from the origin and may be negative. For a rule on "C5:C9"
        // testing E5, asking about C7 moves it by two rows to E7.
        r.formula = move_references(r.formula, row - area.first_row, col - area.first_col);
        result.push_back(r);
    }
    // The sort is stable, so rules of equal priority stay in document order.
    std::stable_sort(result.begin(), result.end(),
                     [](const Rule& a, const Rule& b) { return a.priority < b.priority; });
    return result;
}

// Evaluates the rules in priority order and stops at the first that holds, so a rule of another
// form throws only if it is reached. Empty strings in the result mean that the matching rule sets
// no such colour.
std::optional<std::pair<std::string, std::string>> Sheet::rule_colours(const std::string& ref) const
{
    static const std::regex contains(R"rx(NOT\(ISERROR\(SEARCH\("([^"]*)",([A-Z]{1,3}[0-9]+)\)\)\))rx");
    for (const Rule& r : rules_on(ref)) {
        std::smatch m;
        if (r.type != "expression" || !std::regex_match(r.formula, m, contains))
            throw std::runtime_error("rule on " + ref + " is not a text-contains formula: " + r.formula);
        // The formula has already been moved to the asked cell, so the reference in it names the
        // cell to test directly. An absent or blank cell is tested as empty text.
        const Cell tested = cell(m[2]);
        std::string text = tested.text.value_or("");
        if (tested.number) {
            std::ostringstream n;
            // SEARCH works on text, so a number is written out first: 117 becomes "117" and
            // contains "17".
            n << *tested.number;
            text = n.str();
        }
        // Both sides are lowered because SEARCH ignores case.
        if (lower(text).find(lower(m[1])) != std::string::npos)
            return std::pair{r.fill_rgb, r.font_rgb};
    }
    return std::nullopt;
}

// Passes no id, so it finds the sheet's first relationship of that type.
std::string Sheet::related(const std::string& type_suffix) const
{
    return book_->relationship(member_, type_suffix);
}

// Takes the texts from the comments part and the sizes from the VML drawing, joined by cell name.
// Without a drawing the texts are still returned, with sizes of 0.
std::map<std::string, Comment> Sheet::comments() const
{
    std::map<std::string, Comment> result;
    const std::string member = related("/comments");
    if (member.empty())
        return result;
    for (pugi::xml_node c : book_->xml(member)->document_element().child("commentList").children("comment"))
        result[c.attribute("ref").value()].text = text_of(c.child("text"));
    // the box sizes live in the legacy drawing, one shape per comment
    const std::string vml = related("/vmlDrawing");
    if (vml.empty())
        return result;
    const std::string& bytes = book_->bytes(vml);
    // `[^>]*` keeps the style inside the shape's own opening tag, and the lazy gap stops at the
    // nearest Row and Column after it.
    const std::regex shape(
        R"re(<v:shape [^>]*style="([^"]*)"[\s\S]*?<x:Row>(\d+)</x:Row>\s*<x:Column>(\d+)</x:Column>)re");
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), shape); it != std::sregex_iterator(); ++it) {
        // VML counts rows and columns from 0, cell names from 1: row 3 and column 4 belong to E4.
        const std::string ref = column_letters(std::stoi((*it)[3]) + 1) + std::to_string(std::stoi((*it)[2]) + 1);
        const std::string style = (*it)[1];
        result[ref].width_px = static_cast<int>(std::lround(vml_px(style, "width")));
        result[ref].height_px = static_cast<int>(std::lround(vml_px(style, "height")));
    }
    return result;
}

// Reads each anchor in the sheet's drawing. Element names are matched with their "xdr:" and "a:"
// prefixes as plain text, and columns and rows keep the file's count from 0.
std::vector<Anchor> Sheet::pictures() const
{
    std::vector<Anchor> result;
    const std::string member = related("/drawing");
    if (member.empty())
        return result;
    for (pugi::xml_node a : book_->xml(member)->document_element().children()) {
        Anchor anchor;
        std::string name = a.name();
        // Cuts off the namespace prefix. Without a colon, npos + 1 wraps to 0 and the whole name
        // is kept.
        anchor.kind = name.substr(name.find(':') + 1);
        anchor.edit_as = a.attribute("editAs").value();
        const pugi::xml_node from = a.child("xdr:from");
        anchor.col = from.child("xdr:col").text().as_int();
        anchor.row = from.child("xdr:row").text().as_int();
        anchor.col_offset_emu = from.child("xdr:colOff").text().as_llong();
        anchor.row_offset_emu = from.child("xdr:rowOff").text().as_llong();
        // Only a two-cell anchor has this corner; for the other kinds the node is null and the
        // fields stay 0.
        const pugi::xml_node to = a.child("xdr:to");
        anchor.to_col = to.child("xdr:col").text().as_int();
        anchor.to_row = to.child("xdr:row").text().as_int();
        anchor.to_col_offset_emu = to.child("xdr:colOff").text().as_llong();
        anchor.to_row_offset_emu = to.child("xdr:rowOff").text().as_llong();
        const pugi::xml_node pic = a.child("xdr:pic");
        const pugi::xml_node ext = pic.child("xdr:spPr").child("a:xfrm").child("a:ext");
        anchor.width_emu = ext.attribute("cx").as_llong();
        anchor.height_emu = ext.attribute("cy").as_llong();
        anchor.image_member = book_->relationship(
            member, "/image", pic.child("xdr:blipFill").child("a:blip").attribute("r:embed").value());
        result.push_back(anchor);
    }
    return result;
}

// The sheet stores just the cell and a relationship id; the target itself is in the sheet's
// relationships. The reference must equal the stored one exactly.
std::string Sheet::hyperlink(const std::string& ref) const
{
    for (pugi::xml_node h : xml_->document_element().child("hyperlinks").children("hyperlink"))
        if (ref == h.attribute("ref").value())
            return book_->relationship(member_, "/hyperlink", h.attribute("r:id").value());
    return "";
}

} // namespace ruvex::test
