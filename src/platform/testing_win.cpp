#include "platform/testing.h"

#include "platform/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <csignal>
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
        // Backslashes are held back until the next character shows their meaning. Before a quote
        // they double and one more escapes the quote: one backslash and a quote become three
        // backslashes and a quote. Before other characters they go out unchanged, so C:\x keeps
        // its single one.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

HANDLE inheritable(const std::filesystem::path& file, DWORD access, DWORD disposition)
{
    // TRUE marks the handle as inheritable; without it the child could not use it as a standard
    // stream.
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
    // The C runtime removes a variable that is set to an empty value.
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

namespace {

// A started program, its handles closed with the object.
struct started_program {
    PROCESS_INFORMATION pi{};
    bool ok = false;
    started_program() = default;
    started_program(const started_program&) = delete;
    started_program& operator=(const started_program&) = delete;
    ~started_program()
    {
        if (ok) {
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    }
    // Its exit status, -1 when it cannot be read.
    int wait() const
    {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        return GetExitCodeProcess(pi.hProcess, &code) ? static_cast<int>(code) : -1;
    }
};

// Starts `program` with `args`, the standard handles as given (inheritable),
// with `flags` of CreateProcess.
void start(started_program& started, const std::filesystem::path& program, const std::vector<std::string>& args,
           HANDLE in_h, HANDLE out_h, HANDLE err_h, DWORD flags)
{
    std::wstring command = quoted(program.wstring());
    for (const std::string& a : args)
        command += L" " + quoted(wide(a));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    if (flags & CREATE_NEW_CONSOLE) {
        si.dwFlags |= STARTF_USESHOWWINDOW;
        si.wShowWindow = SW_HIDE; // the new console's window
    }
    si.hStdInput = in_h;
    si.hStdOutput = out_h;
    si.hStdError = err_h;
    started.ok = in_h != INVALID_HANDLE_VALUE && out_h != INVALID_HANDLE_VALUE && err_h != INVALID_HANDLE_VALUE &&
                 CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &si,
                                &started.pi);
}

// The standard handles of a program the tests run: input empty, output and
// error into files.
struct program_files {
    HANDLE in, out, err;
    program_files(const std::filesystem::path& out_file, const std::filesystem::path& err_file)
        : in(inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING)),
          out(inheritable(out_file, GENERIC_WRITE, CREATE_ALWAYS)),
          err(inheritable(err_file, GENERIC_WRITE, CREATE_ALWAYS))
    {
    }
    program_files(const program_files&) = delete;
    program_files& operator=(const program_files&) = delete;
    ~program_files()
    {
        for (HANDLE h : {in, out, err})
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
    }
};

} // namespace

int run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                const std::filesystem::path& out, const std::filesystem::path& err)
{
    started_program started;
    {
        const program_files files(out, err);
        start(started, program, args, files.in, files.out, files.err, 0);
    }
    return started.ok ? started.wait() : -1;
}

std::vector<int> ending_signals()
{
    // The console's Ctrl+C. Ctrl+Break and closing the console take the same
    // handler, but no program can send the close, and Wine refuses to send
    // Ctrl+Break.
    return {SIGINT};
}

std::optional<bool> interrupt_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                                      const std::filesystem::path& out, const std::filesystem::path& err,
                                      const std::function<bool()>& ready, int signal)
{
    // A console event reaches the processes of one console: the program gets
    // one of its own (hidden), and a helper attached to it sends the event
    // there, so this process keeps its console and its standard handles.
    started_program started;
    {
        const program_files files(out, err);
        start(started, program, args, files.in, files.out, files.err, CREATE_NEW_CONSOLE);
    }
    if (!started.ok)
        return false;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE go_read = INVALID_HANDLE_VALUE;
    HANDLE go_write = INVALID_HANDLE_VALUE;
    if (!CreatePipe(&go_read, &go_write, &sa, 0)) {
        TerminateProcess(started.pi.hProcess, 1);
        return false;
    }
    SetHandleInformation(go_write, HANDLE_FLAG_INHERIT, 0);
    started_program helper;
    {
        const program_files files(out.string() + ".event", err.string() + ".event");
        start(helper, RUVEX_CONSOLE_EVENT_HELPER,
              {std::to_string(started.pi.dwProcessId), signal == SIGBREAK ? "1" : "0"}, go_read, files.out, files.err,
              DETACHED_PROCESS);
    }
    CloseHandle(go_read);
    bool sent = false;
    while (helper.ok && WaitForSingleObject(started.pi.hProcess, 1) == WAIT_TIMEOUT) {
        if (!ready())
            continue;
        DWORD written = 0;
        sent = WriteFile(go_write, "!", 1, &written, nullptr) && written == 1;
        break;
    }
    CloseHandle(go_write); // a helper not told to send ends without sending
    const int helper_status = helper.ok ? helper.wait() : -1;
    if (!sent || helper_status != 0)
        TerminateProcess(started.pi.hProcess, 1);
    const int status = started.wait();
    return sent && helper_status == 0 && static_cast<DWORD>(status) == STATUS_CONTROL_C_EXIT;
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
