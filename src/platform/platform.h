#pragma once

// The only place that knows which operating system it runs on. Everything
// OS-specific (creation time, code page decoding, starting the spreadsheet
// program, path forms) sits behind these functions.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvex::platform {

// year, month (1-12), day, hour (0-23), minute, second, in local time
using LocalTime = std::array<int, 6>;

// The file's creation (birth) time where the file system keeps one, else its
// modification time, in local time. Throws Error when the file cannot be stat'ed.
LocalTime creation_time(const std::filesystem::path& file);

// The file's modification time in seconds since the epoch; none when it
// cannot be read.
std::optional<long long> modification_time(const std::filesystem::path& file);

// Current local time.
LocalTime now();

// Decodes bytes in the controller's ANSI code page into UTF-8. On Windows the
// active ANSI code page; elsewhere Windows-1252; or the Windows code page whose
// number RUVEX_ANSI_CODEPAGE holds (e.g. "1250", "65001" for UTF-8, "28591"
// for ISO 8859-1). Throws an Error without a place when a byte is not valid in
// the code page, and check_ansi_codepage's Error when the setting is at fault.
std::string decode_ansi(std::string_view bytes);

// The Windows code page decode_ansi uses (for messages and tests). Throws an
// Error naming the setting when RUVEX_ANSI_CODEPAGE holds no code page number.
int ansi_codepage();

// Throws an Error naming RUVEX_ANSI_CODEPAGE and its value when it holds no
// code page number or one this system cannot convert (without the setting:
// naming the system's code page). Commands call it before reading anything, so
// the setting is not blamed on the first module line that needs it.
void check_ansi_codepage();

// A file in the current working directory, joined with the platform's separator.
std::filesystem::path working_dir_file(std::string_view name);

// Turns a backslash-joined member path of a folder backup into a relative path
// of this file system.
std::filesystem::path member_to_path(std::string_view member);

// Hands a written workbook to the spreadsheet program: excel.exe through the
// shell's registration on Windows, xdg-open elsewhere. The path is one whole
// argument, no shell is involved, and the call does not wait for the program.
void open_in_spreadsheet(const std::filesystem::path& workbook);

// Whether the desktop has a program the hand-over above can reach: on Windows
// the shell's registration of excel.exe, elsewhere the default application
// `xdg-mime query default` names for the .xlsx type (run without a shell). A
// check that cannot be made counts as no program found.
bool spreadsheet_program_found();

// Writes `bytes` to a temporary file beside `target` and renames it over
// `target`, so a failure never leaves a half-written file there. Throws Error.
void replace_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// A fresh, not yet existing path beside `target` for a temporary file. Its
// name is short whatever the target's name, so a target name near the file
// system's limit still has room for it.
std::filesystem::path temporary_beside(const std::filesystem::path& target);

// Creates and removes a file beside `target`, as writing a workbook there
// will, and `target` itself where nothing is there yet (its name is the one
// the finished workbook is renamed to). Throws Error naming `target` and why:
// the folder takes no file, the path or the name is too long for the system,
// or the system refuses the name.
void check_can_create_beside(const std::filesystem::path& target);

// Gives `file` the permission bits of `model` when `model` exists, so a file
// that replaces another keeps its mode. Quiet when it cannot.
void copy_mode(const std::filesystem::path& model, const std::filesystem::path& file);

// The bytes of a file that must be a regular file (a data file of the
// programs). Opened without blocking, so a FIFO or device in its place cannot
// stall the program; anything but a regular file is an Error naming the path.
std::string read_regular_file(const std::filesystem::path& file);

// Renames `from` over `to`, replacing `to` when it exists. Throws Error.
void rename_over(const std::filesystem::path& from, const std::filesystem::path& to);

// The absolute form of `path` with "." and ".." taken out, links not
// followed. On Windows as GetFullPathNameW gives it: a network path
// (\\server\share\...) keeps its server and share, and the \\?\ forms stay.
std::filesystem::path full_path(const std::filesystem::path& path);

// The path of an existing file or folder with every link followed, in one
// form for every way of naming it (on Windows the \\?\ form the system
// gives for an open handle), so two paths of one file compare equal; nothing
// when it does not exist.
std::optional<std::filesystem::path> final_path(const std::filesystem::path& path);

// final_path of the longest leading part of `path` that exists, the rest
// joined to it as it stands (a file about to be written).
std::filesystem::path weakly_final_path(const std::filesystem::path& path);

// Whether `inner` is `outer` or lies below it; both final paths.
bool path_within(const std::filesystem::path& inner, const std::filesystem::path& outer);

// Where writing to `path` lands: a symbolic link in its place is followed to
// the file it names (link after link), so the link itself is never replaced.
// Throws Error for a loop of links.
std::filesystem::path link_destination(const std::filesystem::path& path);

// `folder` and `name` (UTF-8) joined with this system's separator: the
// \\?\ forms of Windows take no "/".
std::string join_path(const std::string& folder, const std::string& name);

// A file being written that a signal ending the program must not leave
// behind (a workbook staged beside its target). While the object lives,
// SIGINT, SIGTERM and SIGHUP remove the file before the program ends as the
// signal would end it. On Windows the console's Ctrl+C, Ctrl+Break and close
// (and logoff and shutdown) ask the work to stop instead (ending_requested)
// and wait a bounded time for it to remove the file itself, since a file the
// library holds open cannot be removed from the handler's thread; then the
// program ends as the event would end it.
class staged_file {
public:
    explicit staged_file(const std::filesystem::path& file);
    ~staged_file();
    staged_file(const staged_file&) = delete;
    staged_file& operator=(const staged_file&) = delete;

private:
    int slot_;
};

// True once the console asked the program to end while a file was staged
// (Windows); the work is to stop at its next cancel check and leave nothing
// staged. Never elsewhere: a signal's handler ends the program at once.
bool ending_requested();

// The exit status of a program whose work returned `status`: once the console
// asked it to end, the status that ending gives (so it is the same whether the
// work or the console's handler ends the program first), else `status`.
int exit_status(int status);

// For a Windows command line: an argument that holds a quote, which no
// Windows path does, was cut wrong because a quoted folder ended in a
// backslash ("D:\line\" -o ...: the backslash quotes the quote). The message
// that names the cause and the fix; nothing elsewhere and for other arguments.
std::optional<std::string> quoted_backslash_mistake(const std::string& argument);

// UTF-8 text <-> filesystem path, the same on both platforms.
std::filesystem::path path_from_utf8(std::string_view utf8);
std::string path_to_utf8(const std::filesystem::path& path);

// True when the standard error stream is a terminal (progress lines go there).
bool stderr_is_terminal();

// The program's arguments after the program name, as UTF-8 text (on Windows
// taken from the wide command line, since argv is in the ANSI code page).
std::vector<std::string> arguments_utf8(int argc, char** argv);

} // namespace ruvex::platform
