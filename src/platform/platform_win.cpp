#include "platform/platform.h"

#include "platform/error.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// after windows.h, which they need
#include <io.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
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

} // namespace

LocalTime creation_time(const std::filesystem::path& file)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data))
        throw Error({path_to_utf8(file)}, "cannot read the file's creation time");
    return from_filetime(data.ftCreationTime);
}

LocalTime now()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

int ansi_codepage()
{
    return static_cast<int>(GetACP());
}

std::string decode_ansi(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    const int n =
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n == 0)
        throw Error("bytes not valid in code page " + std::to_string(ansi_codepage()));
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), w.data(), n);
    return wide_to_utf8(w);
}

void open_in_spreadsheet(const std::filesystem::path& workbook)
{
    // ShellExecute finds excel.exe through its App Paths registration; the
    // path is quoted so it stays one argument. Windows paths cannot hold '"'.
    const std::wstring args = L"\"" + workbook.wstring() + L"\"";
    ShellExecuteW(nullptr, L"open", L"excel.exe", args.c_str(), nullptr, SW_SHOWNORMAL);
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

bool stderr_is_terminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

std::vector<std::string> arguments_utf8(int, char**)
{
    int n = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
    std::vector<std::string> args;
    for (int i = 1; wide && i < n; ++i)
        args.push_back(wide_to_utf8(wide[i]));
    LocalFree(wide);
    return args;
}

} // namespace ruvex::platform
