#include "platform/testing.h"

#include "platform/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>

namespace ruvex::platform::testing {

namespace {

std::wstring wide(const std::string& utf8)
{
    return path_from_utf8(utf8).wstring();
}

// One argument as CommandLineToArgvW and the C runtime read it back:
// backslashes double only where a quote follows them.
std::wstring quoted(const std::wstring& arg)
{
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

HANDLE inheritable(const std::filesystem::path& file, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

void set_environment(const char* name, const char* value)
{
    _putenv_s(name, value);
}

void unset_environment(const char* name)
{
    _putenv_s(name, "");
}

bool permissions_refuse_access()
{
    return false;
}

bool keeps_posix_modes()
{
    return false;
}

int run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                const std::filesystem::path& out, const std::filesystem::path& err)
{
    std::wstring command = quoted(program.wstring());
    for (const std::string& a : args)
        command += L" " + quoted(wide(a));

    const HANDLE in_h = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    const HANDLE out_h = inheritable(out, GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err_h = inheritable(err, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in_h;
    si.hStdOutput = out_h;
    si.hStdError = err_h;
    PROCESS_INFORMATION pi{};
    const BOOL started =
        in_h != INVALID_HANDLE_VALUE && out_h != INVALID_HANDLE_VALUE && err_h != INVALID_HANDLE_VALUE &&
        CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    for (HANDLE h : {in_h, out_h, err_h})
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    if (!started)
        return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    const BOOL got = GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return got ? static_cast<int>(code) : -1;
}

std::vector<int> ending_signals()
{
    return {};
}

std::optional<bool> interrupt_program(const std::filesystem::path&, const std::vector<std::string>&,
                                      const std::filesystem::path&, const std::filesystem::path&,
                                      const std::function<bool()>&, int)
{
    return std::nullopt;
}

std::optional<int> run_in_child(const std::function<int()>&, std::size_t)
{
    return std::nullopt;
}

void end_process_after(unsigned) {}

std::string make_fifo(const std::filesystem::path&)
{
    return "Windows has no FIFO in the file system";
}

std::string mount_small_filesystem(const std::filesystem::path&, std::size_t)
{
    return "Windows mounts no file systems in a folder for a test";
}

void unmount_filesystem(const std::filesystem::path&) {}

} // namespace ruvex::platform::testing
