#include "platform/error.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

namespace ruvex {
namespace {

// Sets RUVEX_ANSI_CODEPAGE for one scope.
class ScopedCodepage {
public:
    explicit ScopedCodepage(const char* value) { platform::testing::set_environment("RUVEX_ANSI_CODEPAGE", value); }
    // Removes the variable instead of restoring an earlier value, so the default code page applies
    // after the scope.
    ~ScopedCodepage() { platform::testing::unset_environment("RUVEX_ANSI_CODEPAGE"); }
};

TEST(DecodeAnsi, CodePagesToUtf8)
{
    struct DecodeCase {
        const char* codepage; // nullptr: the default
        std::string bytes;
        std::string utf8;
    };
    const DecodeCase cases[] = {
        {nullptr, "MoveL p10;", "MoveL p10;"},
        {nullptr, "caf\xE9 \x80 \x9F", "caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8"},
        {"1252", "\xFC", "\xC3\xBC"},
        {"1250", "\xB9\xB3", "\xC4\x85\xC5\x82"},          // ą ł
        {"1251", "\xC0\xFF", "\xD0\x90\xD1\x8F"},          // А я
        {"65001", "caf\xC3\xA9", "caf\xC3\xA9"},           // UTF-8
        {"28591", "caf\xE9 \xFC", "caf\xC3\xA9 \xC3\xBC"}, // ISO 8859-1
        {"", "\xE9", "\xC3\xA9"},                          // empty: not set
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.codepage ? c.codepage : "default");
        if (c.codepage) {
            ScopedCodepage cp(c.codepage);
            EXPECT_EQ(platform::decode_ansi(c.bytes), c.utf8);
        } else {
            EXPECT_EQ(platform::ansi_codepage(), 1252);
            EXPECT_EQ(platform::decode_ansi(c.bytes), c.utf8);
        }
    }
}

// A byte the code page leaves undefined is refused the same way on every
// system, although Windows itself maps some of them to control or private
// characters.
TEST(DecodeAnsi, UndefinedByteIsAnErrorNamingIt)
{
    struct UndefinedCase {
        const char* codepage;
        std::string bytes;
        std::string message;
    };
    // The offset counts input bytes from zero: in "\xE9x\x90y" the byte 0x90 is at 2, although the
    // é before it takes two bytes in UTF-8.
    const UndefinedCase cases[] = {
        {"1252", "ab\x81", "byte 0x81 at offset 2 is not valid in code page 1252"},
        {"1252", "\x8D", "byte 0x8D at offset 0 is not valid in code page 1252"},
        {"1252", "\xE9x\x90y", "byte 0x90 at offset 2 is not valid in code page 1252"},
        {"1250", "\xB9\x98", "byte 0x98 at offset 1 is not valid in code page 1250"},
        {"1253", "\xE1\xAA", "byte 0xAA at offset 1 is not valid in code page 1253"},
    };
    for (const UndefinedCase& c : cases) {
        SCOPED_TRACE(c.message);
        ScopedCodepage cp(c.codepage);
        try {
            platform::decode_ansi(c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// A setting that is no code page number, or names one the system cannot
// convert, is its own fault: the message names the setting and its value,
// and so does every decoding under it.
TEST(DecodeAnsi, WrongSettingIsAnErrorNamingIt)
{
    const std::string no_number =
        ": not a code page number (a Windows code page such as 1250, 65001 for UTF-8, 28591 for ISO 8859-1)";
    struct SettingCase {
        const char* value;
        std::string message;
    };
    const SettingCase cases[] = {
        {"CP1250", "RUVEX_ANSI_CODEPAGE=CP1250" + no_number},
        {"windows-1250", "RUVEX_ANSI_CODEPAGE=windows-1250" + no_number},
        {"abc", "RUVEX_ANSI_CODEPAGE=abc" + no_number},
        {"0", "RUVEX_ANSI_CODEPAGE=0" + no_number},
        {"-1250", "RUVEX_ANSI_CODEPAGE=-1250" + no_number},
        {"1250 ", "RUVEX_ANSI_CODEPAGE=1250 " + no_number},
        {"99999", "RUVEX_ANSI_CODEPAGE=99999" + no_number},
        {"12345", "RUVEX_ANSI_CODEPAGE=12345: code page 12345 cannot be converted on this system"},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.value);
        ScopedCodepage cp(c.value);
        for (const auto& call : {std::function<void()>([] { platform::check_ansi_codepage(); }),
                                 std::function<void()>([] { platform::decode_ansi("\xE9"); })}) {
            try {
                call();
                ADD_FAILURE() << "no error";
            } catch (const Error& e) {
                EXPECT_EQ(std::string(e.what()), c.message);
                EXPECT_FALSE(e.unplaced());
            }
        }
    }
    for (const char* good : {"1250", "65001", "28591"}) {
        ScopedCodepage cp(good);
        EXPECT_NO_THROW(platform::check_ansi_codepage()) << good;
    }
    EXPECT_NO_THROW(platform::check_ansi_codepage());
}

TEST(MemberToPath, BackslashesBecomePathParts)
{
    // Outside Windows a backslash is an ordinary file name character, so without the conversion
    // the whole member name would be a single path part.
    EXPECT_EQ(platform::member_to_path("RAPID\\TASK1\\PROGMOD\\Main.mod"),
              std::filesystem::path("RAPID") / "TASK1" / "PROGMOD" / "Main.mod");
    EXPECT_EQ(platform::member_to_path("system.xml"), std::filesystem::path("system.xml"));
}

TEST(CreationTime, BirthTimeOrModificationTimeInLocalTime)
{
    test::TempDir dir;
    const auto file = dir / "R1.zip";
    test::write_file(file, "x");
    const platform::LocalTime before = platform::now();
    test::set_mtime(file, 2001, 2, 3, 4, 5, 6);
    const platform::LocalTime stamp = platform::creation_time(file);
    // a file system that keeps birth times gives the time of writing, else the
    // modification time stands in
    if (stamp != platform::LocalTime{2001, 2, 3, 4, 5, 6}) {
        EXPECT_GE(stamp, (platform::LocalTime{before[0], before[1], before[2], 0, 0, 0}));
        // the file system's clock may run a tick of the kernel's coarse clock
        // ahead of time(), so a stamp one second past now() still passes
        auto seconds = [](const platform::LocalTime& t) {
            std::tm tm{};
            tm.tm_year = t[0] - 1900;
            tm.tm_mon = t[1] - 1;
            tm.tm_mday = t[2];
            tm.tm_hour = t[3];
            tm.tm_min = t[4];
            tm.tm_sec = t[5];
            tm.tm_isdst = -1;
            return std::mktime(&tm);
        };
        EXPECT_LE(seconds(stamp), seconds(platform::now()) + 1);
    }
    EXPECT_THROW(platform::creation_time(dir / "missing.zip"), Error);
}

// Puts PATH back when the scope ends.
class ScopedPath {
public:
    // The old value is copied into a string before PATH is set, because the pointer from getenv
    // may not survive the change. An unset PATH is kept as an empty one.
    explicit ScopedPath(const std::string& value) : old_(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        platform::testing::set_environment("PATH", value.c_str());
    }
    ~ScopedPath() { platform::testing::set_environment("PATH", old_.c_str()); }

private:
    std::string old_;
};

TEST(SpreadsheetProgram, FoundWhenXdgMimeNamesADefaultForTheWorkbookType)
{
    if (std::filesystem::path::preferred_separator == '\\')
        GTEST_SKIP() << "Windows asks the shell's registration";
    struct Case {
        const char* what;
        const char* answer; // printed by the stand-in xdg-mime; nullptr: none on PATH
        int exit_code;
        bool found;
    };
    const Case cases[] = {
        {"a desktop file", "libreoffice-calc.desktop\n", 0, true},
        {"no default", "", 0, false},
        {"blanks only", " \n", 0, false},
        {"failed query", "calc.desktop\n", 3, false},
        {"no xdg-mime", nullptr, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir bin;
        if (c.answer) {
            const std::filesystem::path script = bin / "xdg-mime";
            // The script records its arguments, prints the answer and exits with the given code.
            // It uses only shell built-ins and an absolute /bin/sh, so it runs although PATH holds
            // nothing but this folder. The answer serves as printf's format and must not contain a
            // percent sign.
            test::write_file(script, "#!/bin/sh\necho \"$@\" > '" + (bin / "args").string() + "'\nprintf '" + c.answer +
                                         "'\nexit " + std::to_string(c.exit_code) + "\n");
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
        // Declared after bin, so PATH is restored before the folder is deleted.
        const ScopedPath path(bin.str());
        EXPECT_EQ(platform::spreadsheet_program_found(), c.found);
        if (c.answer) {
            // Shows that the query really ran; without this, the cases expecting false would also
            // pass if the script were never started.
            EXPECT_EQ(test::read_file(bin / "args"),
                      "query default application/vnd.openxmlformats-officedocument.spreadsheetml.sheet\n");
        }
    }
}

// With no xdg-open to start, `ruvex --open` ended with 0 and said nothing: the
// failed start was lost in the detached child.
TEST(SpreadsheetProgram, OpenSaysWhenTheOpenerCannotBeStartedAndHandsOverThePathWhenItCan)
{
    if (std::filesystem::path::preferred_separator == '\\')
        GTEST_SKIP() << "Windows starts the spreadsheet program through the shell";
    test::TempDir bin;
    const std::filesystem::path workbook = bin / "Vantrel_SpotInfo.xlsx";
    {
        const ScopedPath path(bin.str()); // no xdg-open on it
        try {
            platform::open_in_spreadsheet(workbook);
            ADD_FAILURE() << "no error without xdg-open";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), workbook.string() + ": cannot start xdg-open: No such file or directory");
        }
    }
    // a stand-in opener with shell builtins only (PATH holds nothing else)
    const std::filesystem::path script = bin / "xdg-open";
    test::write_file(script, "#!/bin/sh\necho \"$1\" > '" + (bin / "opened").string() + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const ScopedPath path(bin.str());
    EXPECT_NO_THROW(platform::open_in_spreadsheet(workbook));
    // it runs detached: wait for what it writes
    std::string opened;
    for (int i = 0; i < 1000 && opened != workbook.string() + "\n"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (std::filesystem::exists(bin / "opened"))
            opened = test::read_file(bin / "opened");
    }
    EXPECT_EQ(opened, workbook.string() + "\n");
}

} // namespace
} // namespace ruvex
