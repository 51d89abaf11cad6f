/*
 * Exercises the language table against small XML files written to a temporary folder, then against
 * the language file in the test data folder. Most tests write XML, construct a table from its
 * path, and compare lookups, the bytes on disk or an error message with what is expected. Setting
 * the active language rewrites the file, so persistence is checked by constructing a second table
 * from the same path. A table also remembers the last index asked for, which makes the order of
 * calls within a test matter.
 */
#include "lang/language.h"

#include "platform/error.h"
#include "platform/line_end.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace ruvex {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// Positional reading: the tag names are deliberately unusual, and comments and
// white space stand between the children that count.
const char* const sample_xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- texts of the tool -->
<whatever>
  <!-- the language list comes first -->
  <menu>
    <Polski>pl</Polski>
    <English>en</English>
  </menu>
  <current>en</current>
  <list>
    <t index="1"><pl>Plik</pl><en>File</en></t>
    <t index="07"><pl>Siedem</pl><en>Seven</en></t>
    <t index="2"><pl>Pomoc</pl></t>
    <t index="2"><en>Help</en><pl>Pomoc druga</pl></t>
    <t index="3"><pl></pl><en /></t>
    <t><en>No index</en></t>
    <t index="4"><pl>Łódź</pl><en>LODZ</en></t>
    <t index="5"><en>Open</en></t>
    <t index="6"><en>open</en><de>Öffnen</de></t>
  </list>
  <extra keep="yes">still here</extra>
</whatever>
)";

// Runs the action and hands back the text of the Error it throws, so that callers can check parts
// of the message. Exceptions of other types pass through to the test framework.
std::string error_of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    // A fatal FAIL() works only in functions returning void, so the failure is recorded here
    // without stopping the test.
    ADD_FAILURE() << "no ruvex::Error was thrown";
    return {};
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Expected file text written with "\n"; the rewrite uses the platform's line end.
std::string with_line_ends(const std::string& text)
{
    std::string out;
    // Copying byte by byte is fine for UTF-8, because the byte for "\n" never occurs inside a
    // multi-byte character.
    for (char c : text) {
        if (c == '\n')
            out += platform::line_end;
        else
            out += c;
    }
    return out;
}

// The framework builds a new fixture object for each test, so no test sees a file or an active
// language left by another. Tests that count directory entries rely on language.xml being the only
// thing put into dir_.
class LanguageFile : public ::testing::Test {
protected:
    // Each call replaces the same file, which lets table-driven tests go through many inputs. It
    // returns the path as the string that the language constructor takes.
    std::string write(const std::string& xml)
    {
        write_file(file_, xml);
        return file_.string();
    }
    language load(const std::string& xml = sample_xml) { return language(write(xml)); }

    TempDir dir_;
    // Initialised from dir_, so it must stay declared after it: members are initialised in order
    // of declaration.
    fs::path file_ = dir_ / "language.xml";
};

struct LookupCase {
    int index;
    // "XX" asks for the active language; anything else is a language code such as "pl".
    const char* target;
    const char* expected;
    const char* why;
};

TEST_F(LanguageFile, LooksTextsUpByIndexAndLanguage)
{
    // One table serves all cases. Index attributes are compared as text, so "07" does not answer
    // for 7. Of two entries with the same index, the first that has the wanted language wins: for
    // 2 that is "Pomoc" in Polish, but "Help" from the second entry in English.
    const LookupCase cases[] = {
        {1, "XX", "File", "the active language"},
        {1, "pl", "Plik", "a language given"},
        {1, "de", "-----", "no translation"},
        {7, "XX", "-----", "\"07\" is not 7"},
        {2, "XX", "Help", "the first entry with index 2 has no English"},
        {2, "pl", "Pomoc", "the first entry with a translation answers"},
        {3, "pl", "", "present but empty"},
        {3, "en", "", "self-closing"},
        {4, "pl", "Łódź", "non-ASCII text"},
        {99, "XX", "-----", "no entry"},
    };
    language table = load();
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(table.napis_index(c.index, c.target), c.expected);
        // A miss moves the current index as well: after asking for 99, which has no entry,
        // indeks() still answers 99.
        EXPECT_EQ(table.indeks(), c.index);
    }
    // The subscript form uses the active language, here "en", so it must agree with the "XX" cases
    // above.
    EXPECT_EQ(table[1], "File");
    EXPECT_EQ(table[2], "Help");
}

// The calls build on each other. A lookup with a non-zero index stores that index, and a later 0
// or a missing argument reuses it, so reordering these lines changes the expected values.
TEST_F(LanguageFile, IndexZeroMeansTheCurrentIndex)
{
    language table = load();
    EXPECT_EQ(table.indeks(), 0);
    EXPECT_EQ(table.napis_index(), "-----"); // no entry "0"
    EXPECT_EQ(table[4], "LODZ");
    EXPECT_EQ(table[0], "LODZ");
    // Index 0 still stands for 4 here, while the language given is honoured: entry 4 in Polish
    // instead of English.
    EXPECT_EQ(table.napis_index(0, "pl"), "Łódź");
    // Passing an index to indeks() moves the current index without a lookup, so the next bare
    // napis_index() reads entry 1 and no longer entry 4.
    EXPECT_EQ(table.indeks(1), 1);
    EXPECT_EQ(table.indeks(), 1);
    EXPECT_EQ(table.napis_index(), "File");
}

TEST_F(LanguageFile, IndexZeroRightAfterConstructionFindsAnEntryZero)
{
    // Before any index has been set the current index is 0, and it is looked up like any other
    // number. An entry with index "0" is therefore found, where the sample file gives "-----".
    language table = load(R"(<r><l /><a>en</a><t><x index="0"><en>Zero</en></x></t></r>)");
    EXPECT_EQ(table.napis_index(), "Zero");
}

TEST_F(LanguageFile, ListsLanguagesInFileOrder)
{
    // The element name is the label and its text is the code, so <Polski>pl</Polski> becomes
    // {"pl", "Polski"}. Sorting by code would put "en" first and fail.
    const std::vector<std::pair<std::string, std::string>> expected = {{"pl", "Polski"}, {"en", "English"}};
    EXPECT_EQ(load().dostepne_jezyki(), expected);
    EXPECT_TRUE(load("<r><l /><a>en</a><t /></r>").dostepne_jezyki().empty());
    // White space and a comment inside the list must not turn into entries.
    EXPECT_TRUE(load("<r><l>\n  <!-- none yet -->\n</l><a>en</a><t /></r>").dostepne_jezyki().empty());
}

struct TranslateCase {
    const char* text;
    const char* source;
    const char* target;
    const char* expected;
};

// Finds an entry by its text in the source language and answers with the same entry's text in the
// target language. Case is ignored beyond ASCII too: "ŁÓDŹ" finds "Łódź". "help" gives "Pomoc
// druga" because the first entry with index 2 has no English text to match. "Siedem" is found but
// has no German, so the result is "-----".
TEST_F(LanguageFile, TranslatesTextsIgnoringCase)
{
    const TranslateCase cases[] = {
        {"file", "en", "pl", "Plik"},
        {"PLIK", "pl", "XX", "File"},
        {"ŁÓDŹ", "pl", "en", "LODZ"},
        {"help", "XX", "pl", "Pomoc druga"},
        {"Open", "en", "de", "Öffnen"}, // the first match has no German: go on
        {"", "pl", "en", ""},           // an empty translation counts as empty text
        {"Siedem", "pl", "de", "-----"},
        {"nothing", "XX", "pl", "-----"},
    };
    language table = load();
    for (const TranslateCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(table.napis(c.text, c.source, c.target), c.expected);
    }
}

TEST_F(LanguageFile, QueryWithXXChangesNothing)
{
    language table = load();
    EXPECT_EQ(table.aktywny_jezyk(), "en");
    EXPECT_EQ(table.aktywny_jezyk("XX"), "en");
    // A rewrite would drop the sample's comments, so identical bytes show that the query wrote
    // nothing.
    EXPECT_EQ(read_file(file_), sample_xml);
}

TEST_F(LanguageFile, SettingTheActiveLanguageIsSeenAtOnceAndByLaterInstances)
{
    language table = load();
    EXPECT_EQ(table.aktywny_jezyk("pl"), "pl");
    EXPECT_EQ(table[1], "Plik");
    // The search ignores case, but the answer has the spelling of the file.
    EXPECT_EQ(table.napis("plik"), "Plik");

    // Reads from disk again, which shows that the setter stored the new code in the file and not
    // only in the first table.
    language reread(file_.string());
    EXPECT_EQ(reread.aktywny_jezyk(), "pl");
    EXPECT_EQ(reread[4], "Łódź");
    EXPECT_EQ(reread.napis_index(6, "de"), "Öffnen");
    EXPECT_EQ(reread.dostepne_jezyki(), table.dostepne_jezyki());

    // A code that no translation carries is stored all the same.
    reread.aktywny_jezyk("fr");
    EXPECT_EQ(language(file_.string())[1], "-----");
}

// An empty active element is accepted and read as an empty code. Since no XML element can have an
// empty name, no translation matches and lookups give "-----" instead of failing.
TEST_F(LanguageFile, EmptyActiveElementGivesNoTexts)
{
    language table = load("<r><l><English>en</English></l><a /><t><x index=\"1\"><en>File</en></x></t></r>");
    EXPECT_EQ(table.aktywny_jezyk(), "");
    EXPECT_EQ(table[1], "-----");
}

struct RewriteCase {
    const char* name;
    std::string input;
    const char* code;
    std::string expected; // "\n" stands for the platform's line end
};

// Joins the temporary-file fixture with a test parameter, so each case gets its own folder and
// load().
class Rewrite : public LanguageFile, public ::testing::WithParamInterface<RewriteCase> {};

// Changing the language writes the whole document anew from the parsed tree. The XML declaration,
// DOCTYPE, comments and processing instructions go; elements, attributes, text and the white space
// between elements stay. Characters outside ASCII become decimal references, so the file reads the
// same without an encoding declaration.
TEST_P(Rewrite, WritesAsciiWithReferencesAndKeepsTheRest)
{
    const RewriteCase& c = GetParam();
    language table = load(c.input);
    table.aktywny_jezyk(c.code);
    const std::string written = read_file(file_);
    EXPECT_EQ(written, with_line_ends(c.expected));
    // A byte with the top bit set is not ASCII. The mask works whether char is signed or not.
    EXPECT_TRUE(std::all_of(written.begin(), written.end(), [](char ch) { return (ch & 0x80) == 0; }));
    // The default-constructed iterator marks the end, so the distance is the number of entries;
    // language.xml must be the only one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), {}), 1) << "a temporary file was left behind";
}

// In the first case "Ł" (U+0141) becomes &#321;, CDATA becomes escaped text, and the line of the
// removed <?editor?> keeps its two leading spaces. Empty elements are all written as "<x />", and
// the output ends with a line end even if the input did not. In the last case only the text before
// the first child element is replaced: "en<b/>tail" turns into "de<b />tail".
INSTANTIATE_TEST_SUITE_P(
    Language, Rewrite,
    ::testing::Values(
        RewriteCase{"everything",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<!DOCTYPE root>\n"
                    "<!-- header comment -->\n"
                    "<root version=\"2\" note='say \"hi\" &amp; bye'>\n"
                    "  <langs>\n"
                    "    <Polski>pl</Polski>\n"
                    "    <English>en</English><!-- inline -->\n"
                    "  </langs>\n"
                    "  <active>en</active>\n"
                    "  <?editor keep-this?>\n"
                    "  <texts>\n"
                    "    <t index=\"1\"><pl>Łódź &amp; okolice</pl><en>Lodz &lt;city&gt;</en></t>\n"
                    "    <t index=\"2\"><pl></pl><en/><de><![CDATA[a<b]]></de></t>\n"
                    "    <t index=\"3\" tip=\"Zażółć&#10;x\">\ttab\t</t>\n"
                    "  </texts>\n"
                    "  <extra/>\n"
                    "  <more a=\"1\" b=\"2\">text</more>\n"
                    "</root>\n",
                    "pl",
                    "<root version=\"2\" note=\"say &quot;hi&quot; &amp; bye\">\n"
                    "  <langs>\n"
                    "    <Polski>pl</Polski>\n"
                    "    <English>en</English>\n"
                    "  </langs>\n"
                    "  <active>pl</active>\n"
                    "  \n"
                    "  <texts>\n"
                    "    <t index=\"1\"><pl>&#321;&#243;d&#378; &amp; okolice</pl><en>Lodz &lt;city&gt;</en></t>\n"
                    "    <t index=\"2\"><pl /><en /><de>a&lt;b</de></t>\n"
                    "    <t index=\"3\" tip=\"Za&#380;&#243;&#322;&#263;&#10;x\">\ttab\t</t>\n"
                    "  </texts>\n"
                    "  <extra />\n"
                    "  <more a=\"1\" b=\"2\">text</more>\n"
                    "</root>\n"},
        RewriteCase{"windows line ends",
                    "<r>\r\n <l>\r\n  <English>en</English>\r\n </l>\r\n <a>en</a>\r\n <t/>\r\n</r>", "de",
                    "<r>\n <l>\n  <English>en</English>\n </l>\n <a>de</a>\n <t />\n</r>\n"},
        RewriteCase{"empty active element", "<r><l/><a/><t/></r>", "en", "<r><l /><a>en</a><t /></r>\n"},
        RewriteCase{"only the leading text is the code", "<r><l/><a>en<b/>tail</a><t/></r>", "de",
                    "<r><l /><a>de<b />tail</a><t /></r>\n"}),
    [](const ::testing::TestParamInfo<RewriteCase>& param_info) {
        std::string name = param_info.param.name;
        // Test names may hold only letters, digits and underscores, so "windows line ends" becomes
        // "windows_line_ends".
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The notation may change in a rewrite but the texts may not. The CDATA text a<b&c is written
// escaped and must read back the same. The XML parser turns "\r\n" into "\n", so the English text
// comes back with a plain "\n" on every platform.
TEST_F(LanguageFile, RewrittenFileReadsBackTheSameTexts)
{
    language table =
        load("<r><l><Polski>pl</Polski></l><a>en</a><t>"
             "<x index=\"1\"><pl>Łódź &amp; \"okolice\" &lt;&gt;</pl><de><![CDATA[a<b&c]]></de><en>\tx\r\ny</en></x>"
             "</t></r>");
    table.aktywny_jezyk("pl");
    language reread(file_.string());
    EXPECT_EQ(reread.napis_index(1, "pl"), "Łódź & \"okolice\" <>");
    EXPECT_EQ(reread.napis_index(1, "de"), "a<b&c");
    EXPECT_EQ(reread.napis_index(1, "en"), "\tx\ny");
}

TEST_F(LanguageFile, MissingFileFailsNamingIt)
{
    const std::string path = (dir_ / "nowhere.xml").string();
    // Constructing the table is the whole action, so the file must be read, and its absence
    // reported, in the constructor.
    const std::string message = error_of([&] { language table(path); });
    EXPECT_TRUE(contains(message, path)) << message;
    EXPECT_TRUE(contains(message, "not found")) << message;
}

struct MalformedCase {
    const char* xml;
    const char* where; // file name with the line
};

// The constructor itself must refuse each input. Where the expected place ends at "language.xml:",
// the line number is left open. Invalid bytes count even inside a comment, and ED A0 80 is refused
// because it encodes a surrogate, which UTF-8 forbids. The windows-1250 literal is split before
// "d", which would otherwise be read as another hex digit of the escape.
TEST_F(LanguageFile, MalformedFileFailsNamingFileLineAndOffset)
{
    const MalformedCase cases[] = {
        {"", "language.xml:"},
        {"just text", "language.xml:1:"},
        {"<r>\n<l>\n</x>\n</r>", "language.xml:3:"},
        {"<r>\n<a>en</a>\n", "language.xml:"},
        {"<r><a b=\"1></a></r>", "language.xml:1:"},
        // Bytes that are not UTF-8 would show as replacement characters in the
        // window and break the workbooks' XML; the parser takes them as they are.
        {"<r><l /><a>en</a><t>\n<x index=\"1\"><en>caf\xE9</en></x></t></r>", "language.xml:2:"},
        {"<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<r><l /><a>pl</a>\n"
         "<t><x index=\"1\"><pl>\xB3\xF3"
         "d\xBC</pl></x></t></r>",
         "language.xml:3:"},
        {"<r><!-- \xC5 -->\n<l /><a>en</a><t /></r>", "language.xml:1:"},
        {"<r><l /><a>en</a><t><x index=\"1\"><en>\xED\xA0\x80</en></x></t></r>", "language.xml:1:"},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.xml);
        const std::string path = write(c.xml);
        const std::string message = error_of([&] { language table(path); });
        EXPECT_TRUE(contains(message, path)) << message;
        EXPECT_TRUE(contains(message, c.where)) << message;
        EXPECT_TRUE(contains(message, "offset")) << message;
    }
}

TEST_F(LanguageFile, LatinOneFileIsConvertedByTheParser)
{
    // D6 is "Ö" in ISO-8859-1 and must come back as the UTF-8 bytes C3 96. The literals are split
    // because the "f" that follows would extend the hex escape.
    language latin1 = load("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><l /><a>de</a><t><x index=\"1\"><de>\xD6"
                           "ffnen</de></x></t></r>");
    EXPECT_EQ(latin1[1], "\xC3\x96"
                         "ffnen");
}

// The constructor accepts a root with too few children; the error comes from the first call that
// needs the absent one. The first child holds the languages, the second the active code and the
// third the texts, counted by position.
TEST_F(LanguageFile, MissingRootChildrenFailTheOperationThatNeedsThem)
{
    {
        // Two children are enough for the language queries, while both kinds of text lookup fail.
        language table = load("<r><l><English>en</English></l><a>en</a></r>");
        EXPECT_EQ(table.aktywny_jezyk(), "en");
        EXPECT_EQ(table.dostepne_jezyki().size(), 1u);
        const std::string message = error_of([&] { table[1]; });
        EXPECT_TRUE(contains(message, file_.string())) << message;
        EXPECT_TRUE(contains(message, "third child")) << message;
        EXPECT_TRUE(contains(error_of([&] { table.napis("File"); }), "third child"));
    }
    {
        // Comments and bare text do not count as children, so here each operation names the child
        // it misses.
        language table = load("<r>\n  <!-- nothing -->\n  text\n</r>");
        EXPECT_TRUE(contains(error_of([&] { table.dostepne_jezyki(); }), "first child"));
        EXPECT_TRUE(contains(error_of([&] { table.aktywny_jezyk(); }), "second child"));
        EXPECT_TRUE(contains(error_of([&] { table.aktywny_jezyk("pl"); }), "second child"));
        // With a language code given, the lookup reports the third child although the second is
        // missing as well.
        EXPECT_TRUE(contains(error_of([&] { table.napis_index(1, "pl"); }), "third child"));
    }
}

struct RefusedCase {
    const char* xml;
    const char* code;
    const char* reason;
};

// Codes that are empty, non-ASCII, start with a digit, or contain a space or colon are refused.
// The last two cases have a good code but non-ASCII element names: XML allows character references
// in text and attribute values, not in names, so such a file cannot be written as ASCII.
TEST_F(LanguageFile, RefusedRewriteLeavesFileAndMemoryAsTheyWere)
{
    // The cases keep only pointers into this string, so it must outlive them.
    const std::string plain = "<r><l><English>en</English></l><a>en</a><t><x index=\"1\"><en>File</en></x></t></r>";
    const RefusedCase cases[] = {
        {plain.c_str(), "ję", "language code \"ję\""},
        {plain.c_str(), "", "language code \"\""},
        {plain.c_str(), "two words", "language code"},
        {plain.c_str(), "1en", "language code"},
        {plain.c_str(), "a:b", "language code"},
        {"<r><l><Français>fr</Français></l><a>en</a><t /></r>", "fr", "menu label \"Français\""},
        {"<r><l /><a>en</a><t><x index=\"1\"><żółw>turtle</żółw></x></t></r>", "pl", "\"żółw\" is not ASCII"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.code);
        language table = load(c.xml);
        const std::string message = error_of([&] { table.aktywny_jezyk(c.code); });
        EXPECT_TRUE(contains(message, file_.string())) << message;
        EXPECT_TRUE(contains(message, c.reason)) << message;
        // The comparison covers the whole file, so even a harmless reformatting would count as a
        // change.
        EXPECT_EQ(read_file(file_), c.xml);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), {}), 1) << "a temporary file was left behind";
    }
}

TEST_F(LanguageFile, FailedRewriteInReadOnlyFolderKeepsTheOldFile)
{
    language table = load();
    // Without write permission on the folder, existing files can still be read but no entry can be
    // created or replaced.
    fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec);
    {
        // Whoever may write anyway (root) cannot see this failure.
        std::ofstream probe(dir_ / "probe");
        // If the probe can be created, the rewrite would succeed too and there is nothing to test.
        // GTEST_SKIP leaves the test function at once.
        if (probe) {
            probe.close();
            fs::remove(dir_ / "probe");
            GTEST_SKIP() << "the folder stays writable for this user";
        }
    }
    const std::string message = error_of([&] { table.aktywny_jezyk("pl"); });
    // Deleting files needs write permission on their folder, so it is given back before dir_ is
    // destroyed.
    fs::permissions(dir_.path(), fs::perms::owner_all);
    EXPECT_TRUE(contains(message, file_.string())) << message;
    EXPECT_EQ(read_file(file_), sample_xml);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), {}), 1);
    EXPECT_EQ(table.aktywny_jezyk(), "pl"); // the change stays in memory for this run
}

TEST(LanguageDefaultPath, IsLanguageXmlInTheWorkingDirectory)
{
    // Must come first, because both default_path() and current_path() below depend on the working
    // directory. The expected path is absolute, so a bare "language.xml" would not match.
    test::ScopedWorkdir workdir;
    EXPECT_EQ(fs::path(language::default_path()), fs::current_path() / "language.xml");
    language table(language::default_path());
    EXPECT_EQ(table.aktywny_jezyk(), "en");
}

// The committed language file: every text in every language, and sheet names
// that a workbook can hold.
class DeliveredLanguageFile : public ::testing::Test {
protected:
    // The indices 1 to 57 without 9, 56 in all. The upper bound is fixed, so a text added to the
    // file beyond 57 goes unchecked until it is raised.
    static std::vector<int> used_indices()
    {
        std::vector<int> result;
        for (int i = 1; i <= 57; ++i)
            if (i != 9)
                result.push_back(i);
        return result;
    }

    // Counts code points by skipping UTF-8 continuation bytes, which have the form 10xxxxxx.
    // "Łódź" takes 7 bytes but counts as 4.
    static std::size_t characters(const std::string& utf8)
    {
        return static_cast<std::size_t>(
            std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    }

    // Opened on the committed file itself, so it may only be read: setting a language through it
    // would rewrite that file.
    language table_{(test::data_dir() / "language.xml").string()};
};

TEST_F(DeliveredLanguageFile, OffersPolishEnglishGermanWithEnglishActive)
{
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"pl", "Polski"}, {"en", "English"}, {"de", "Deutsch"}};
    EXPECT_EQ(table_.dostepne_jezyki(), expected);
    EXPECT_EQ(table_.aktywny_jezyk(), "en");
}

TEST_F(DeliveredLanguageFile, HasEveryTextInEveryLanguage)
{
    for (const auto& [code, label] : table_.dostepne_jezyki()) {
        for (int i : used_indices()) {
            const std::string text = table_.napis_index(i, code);
            EXPECT_NE(text, language::no_text) << code << " " << i;
            // A present but empty element gives an empty string and not no_text, so both checks
            // are needed to catch a missing translation.
            EXPECT_FALSE(text.empty()) << code << " " << i;
        }
        // Index 9 is a deliberate gap in the expected set; giving it a text fails here.
        EXPECT_EQ(table_.napis_index(9, code), language::no_text) << code;
    }
}

TEST_F(DeliveredLanguageFile, SheetNamesAreValidAndDistinct)
{
    const auto lower = [](std::string s) {
        // Taking unsigned char matters: std::tolower is undefined for negative values, which UTF-8
        // bytes become where char is signed.
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    };
    for (const auto& [code, label] : table_.dostepne_jezyki()) {
        SCOPED_TRACE(code);
        const std::string list = table_.napis_index(40, code);
        const std::string matrix = table_.napis_index(41, code);
        // These are Excel's rules for sheet names: at most 31 characters, none of the listed ones,
        // and no apostrophe at either end. Two names differing only in case would clash, hence the
        // lower-case comparison below.
        for (const std::string& name : {list, matrix}) {
            EXPECT_LE(characters(name), 31u) << name;
            EXPECT_EQ(name.find_first_of("[]:*?/\\"), std::string::npos) << name;
            EXPECT_NE(name.front(), '\'') << name;
            EXPECT_NE(name.back(), '\'') << name;
        }
        EXPECT_NE(lower(list), lower(matrix));
    }
}

TEST_F(DeliveredLanguageFile, NarrowColumnHeadingsAreShort)
{
    // Collision list columns A-F and J-L are five characters wide.
    const int narrow[] = {29, 30, 46, 31, 32, 33, 37, 38, 39};
    for (const auto& [code, label] : table_.dostepne_jezyki())
        for (int i : narrow)
            EXPECT_LE(characters(table_.napis_index(i, code)), 10u) << code << " " << i;
}

// The second change starts from what the first one wrote, so the texts go through two rewrites
// before they are compared with the untouched original.
TEST_F(DeliveredLanguageFile, SurvivesLanguageChangesUnchanged)
{
    TempDir dir;
    const fs::path copy = dir / "language.xml";
    // The changes go to a copy, because setting a language writes to the file the table was opened
    // from.
    fs::copy_file(test::data_dir() / "language.xml", copy);
    language(copy.string()).aktywny_jezyk("de");
    language(copy.string()).aktywny_jezyk("en");
    language reread(copy.string());
    EXPECT_EQ(reread.dostepne_jezyki(), table_.dostepne_jezyki());
    EXPECT_EQ(reread.aktywny_jezyk(), "en");
    for (const auto& [code, label] : table_.dostepne_jezyki())
        for (int i : used_indices())
            EXPECT_EQ(reread.napis_index(i, code), table_.napis_index(i, code)) << code << " " << i;
}

} // namespace
} // namespace ruvex
