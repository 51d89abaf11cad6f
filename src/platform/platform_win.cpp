#include "platform/platform.h"

#include "platform/error.h"
#include "platform/platform_impl.h"
#include "text/text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// after windows.h, which they need
#include <io.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace ruvex::platform {

namespace {

LocalTime from_filetime(const FILETIME& utc)
{
    FILETIME local;
    SYSTEMTIME st;
    FileTimeToLocalFileTime(&utc, &local);
    FileTimeToSystemTime(&local, &st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

std::string wide_to_utf8(const std::wstring& w)
{
    if (w.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string wide_to_utf8(const wchar_t* w, int n)
{
    return wide_to_utf8(std::wstring(w, static_cast<std::size_t>(n)));
}

std::string system_message(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = n ? wide_to_utf8(text, static_cast<int>(n)) : "error " + std::to_string(code);
    LocalFree(text);
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message;
}

// Where Windows has no character for a byte it maps it to a C1 control
// (0x81 in 1252) or to the private use area (0xAA in 1253) instead of
// refusing it; iconv refuses these bytes, and so do we.
bool undefined_in_page(const wchar_t* w, int n)
{
    for (int i = 0; i < n; ++i)
        if ((w[i] >= 0x80 && w[i] <= 0x9F) || (w[i] >= 0xE000 && w[i] <= 0xF8FF))
            return true;
    return false;
}

// A single-byte code page as a table of its 256 characters in UTF-8 (none
// for an undefined byte), so a refused byte is named with its offset.
struct byte_table {
    int codepage = 0;
    bool single_byte = false;
    std::array<std::optional<std::string>, 256> utf8;
};

const byte_table& table_for(int codepage)
{
    thread_local byte_table table;
    if (table.codepage == codepage)
        return table;
    CPINFO info;
    if (!GetCPInfo(static_cast<UINT>(codepage), &info))
        throw detail::unsupported_codepage(codepage);
    table = byte_table{};
    table.codepage = codepage;
    table.single_byte = info.MaxCharSize == 1;
    if (table.single_byte)
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            wchar_t w[4];
            const int n = MultiByteToWideChar(static_cast<UINT>(codepage), MB_ERR_INVALID_CHARS, &byte, 1, w, 4);
            if (n > 0 && !undefined_in_page(w, n))
                table.utf8[static_cast<std::size_t>(b)] = wide_to_utf8(w, n);
        }
    return table;
}

} // namespace

int detail::system_ansi_codepage()
{
    return static_cast<int>(GetACP());
}

void detail::check_codepage(int codepage)
{
    table_for(codepage);
}

LocalTime creation_time(const std::filesystem::path& file)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data))
        throw Error({path_to_utf8(file)}, "cannot read the file's creation time");
    return from_filetime(data.ftCreationTime);
}

std::optional<long long> modification_time(const std::filesystem::path& file)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    ULARGE_INTEGER ticks;
    ticks.LowPart = data.ftLastWriteTime.dwLowDateTime;
    ticks.HighPart = data.ftLastWriteTime.dwHighDateTime;
    // 100 ns ticks since 1601 to seconds since 1970
    return static_cast<long long>(ticks.QuadPart / 10000000ull) - 11644473600ll;
}

LocalTime now()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

std::string decode_ansi(std::string_view bytes)
{
    // Most RAPID is plain ASCII, which every supported code page maps to itself.
    if (is_plain_ascii(bytes))
        return std::string(bytes);
    const int cp = ansi_codepage();
    const byte_table& table = table_for(cp);
    if (table.single_byte) {
        std::string out;
        out.reserve(bytes.size() + bytes.size() / 2);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const unsigned char b = static_cast<unsigned char>(bytes[i]);
            if (b < 0x80) {
                out += static_cast<char>(b);
                continue;
            }
            const std::optional<std::string>& utf8 = table.utf8[b];
            if (!utf8)
                throw detail::undefined_byte(bytes, i, cp);
            out += *utf8;
        }
        return out;
    }
    const int size = static_cast<int>(bytes.size());
    const int n = MultiByteToWideChar(static_cast<UINT>(cp), MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    if (n == 0 ||
        MultiByteToWideChar(static_cast<UINT>(cp), MB_ERR_INVALID_CHARS, bytes.data(), size, w.data(), n) != n ||
        undefined_in_page(w.data(), n))
        throw Error("bytes not valid in code page " + std::to_string(cp));
    return wide_to_utf8(w);
}

void open_in_spreadsheet(const std::filesystem::path& workbook)
{
    // ShellExecute finds excel.exe through its App Paths registration; the
    // path is quoted so it stays one argument (Windows paths cannot hold '"')
    // and absolute, as the spreadsheet program starts in a folder of its own.
    const std::wstring args = L"\"" + full_path(workbook).wstring() + L"\"";
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = L"excel.exe";
    info.lpParameters = args.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info))
        throw Error({path_to_utf8(workbook)},
                    "cannot start the spreadsheet program (excel.exe): " + system_message(GetLastError()));
}

bool spreadsheet_program_found()
{
    // What ShellExecute finds for "excel.exe": its App Paths registration.
    wchar_t executable[MAX_PATH];
    DWORD length = MAX_PATH;
    const HRESULT rc =
        AssocQueryStringW(ASSOCF_OPEN_BYEXENAME, ASSOCSTR_EXECUTABLE, L"excel.exe", nullptr, executable, &length);
    // E_POINTER: found, with a path longer than the buffer
    return rc == S_OK || rc == E_POINTER;
}

std::string read_regular_file(const std::filesystem::path& file)
{
    // Windows opens no FIFO by a path of the file system, and a device name
    // ("NUL", "COM1") is no regular file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw Error(path_to_utf8(file) + (std::filesystem::exists(file, ec) ? ": not a regular file" : ": not found"));
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Error(path_to_utf8(file) + ": cannot open the file");
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        throw Error(path_to_utf8(file) + ": cannot read the file");
    return bytes;
}

std::filesystem::path full_path(const std::filesystem::path& path)
{
    // std::filesystem::absolute reads \\server\share\x as a path of the
    // current drive; the system's own function knows every form.
    const std::wstring given = path.wstring();
    DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    while (size > 0) {
        std::wstring out(size, L'\0');
        const DWORD n = GetFullPathNameW(given.c_str(), size, out.data(), nullptr);
        if (n == 0)
            break;
        if (n < size) {
            out.resize(n);
            return std::filesystem::path(out);
        }
        size = n; // changed in between (the current folder)
    }
    return path;
}

std::optional<std::filesystem::path> final_path(const std::filesystem::path& path)
{
    // Opening the file resolves every link; FILE_FLAG_BACKUP_SEMANTICS opens a folder too.
    const std::wstring full = full_path(path).wstring();
    HANDLE handle = CreateFileW(full.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::wstring out(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(handle, out.data(), static_cast<DWORD>(out.size()), FILE_NAME_NORMALIZED);
    if (n >= out.size()) {
        out.resize(n + 1);
        n = GetFinalPathNameByHandleW(handle, out.data(), static_cast<DWORD>(out.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(handle);
    if (n == 0 || n >= out.size())
        return std::nullopt;
    out.resize(n);
    return std::filesystem::path(out);
}

std::optional<std::string> quoted_backslash_mistake(const std::string& argument)
{
    const std::size_t quote = argument.find('"');
    if (quote == std::string::npos)
        return std::nullopt;
    const std::string folder = argument.substr(0, quote);
    return "the folder \"" + folder +
           "\\\" ends in a backslash, which quotes its closing quote, so the arguments "
           "after it were taken into the folder's name (\"" +
           argument + "\"); write \"" + folder + "\" or \"" + folder + "\\\\\"";
}

namespace {

std::atomic<bool> ending{false};

// How long a console event waits for the work to stop and remove its staged
// files. Closing the console, logging off and shutting down give a program
// about five seconds before the system ends it; Ctrl+C and Ctrl+Break have no
// such limit, and the close of a large workbook, which cannot be interrupted,
// takes seconds.
constexpr ULONGLONG close_wait_ms = 4500;
constexpr ULONGLONG interrupt_wait_ms = 20000;

// Runs on a thread of its own while the work goes on, and a file the library
// holds open cannot be removed from here: the work is asked to stop (it
// checks ending_requested with its cancel check) and its own clean-up,
// which removes each staged file once closed, is waited for. What is left
// after the wait is removed where it can be, and the program ends as the
// event would have ended it.
BOOL WINAPI remove_staged_and_end(DWORD event)
{
    ending.store(true);
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    const ULONGLONG until = GetTickCount64() + (interrupt ? interrupt_wait_ms : close_wait_ms);
    while (detail::staged_files_pending() && GetTickCount64() < until)
        Sleep(5);
    detail::remove_staged_files();
    // no clean-up of the runtime: the work's thread may hold its locks
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

} // namespace

void detail::install_cleanup_handlers()
{
    // A process started with Ctrl+C ignored is not called for it; the other
    // events cannot be ignored.
    SetConsoleCtrlHandler(remove_staged_and_end, TRUE);
}

void detail::remove_in_handler(const char* utf8)
{
    wchar_t wide[4096];
    if (MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 4096) > 0)
        DeleteFileW(wide);
}

bool ending_requested()
{
    return ending.load();
}

int exit_status(int status)
{
    // the same whether the work or the console's handler ends first
    return ending.load() ? static_cast<int>(STATUS_CONTROL_C_EXIT) : status;
}

bool stderr_is_terminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

std::vector<std::string> arguments_utf8(int, char**)
{
    int n = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
    std::vector<std::string> args;
    for (int i = 1; wide && i < n; ++i) {
        std::string arg = wide_to_utf8(wide[i]);
        // "C:\line\" reaches us as C:\line" (the backslash quotes the quote).
        // No Windows path holds '"', so the quote is the folder's last backslash.
        if (arg.size() > 1 && arg.back() == '"')
            arg.back() = '\\';
        args.push_back(std::move(arg));
    }
    LocalFree(wide);
    return args;
}

std::error_code detail::create_new_file(const std::filesystem::path& file)
{
    const HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            return std::make_error_code(std::errc::file_exists);
        if (error == ERROR_FILENAME_EXCED_RANGE)
            return std::make_error_code(std::errc::filename_too_long);
        return std::error_code(static_cast<int>(error), std::system_category());
    }
    CloseHandle(h);
    return {};
}

} // namespace ruvex::platform
