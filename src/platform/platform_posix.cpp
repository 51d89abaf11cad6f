/*
 * Answers the program's questions to the system through POSIX calls: file times, text decoding,
 * paths, child processes, signals and file creation. Text that is not plain ASCII goes through an
 * iconv descriptor kept per thread and replaced when the code page changes. Opening a workbook and
 * looking for a program to open it both run xdg tools as child processes, with a pipe back to the
 * caller. The signal handler removes the staged files and then lets the signal end the program, so
 * nothing here has to be polled for an ending.
 */
#include "platform/platform.h"

#include "platform/error.h"
#include "platform/platform_impl.h"
#include "text/text.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iconv.h>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ruvex::platform {

namespace {

LocalTime to_local(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes 2024 and
    // 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// iconv knows most Windows code pages as "CPnnnn", but UTF-8 and the ISO 8859
// pages only by their own names.
std::string iconv_name(int codepage)
{
    if (codepage == 65001)
        return "UTF-8";
    // The ISO pages are numbered from 28590 up: 28605 gives 28605 - 28590 = 15, hence
    // "ISO-8859-15".
    if ((codepage >= 28591 && codepage <= 28599) || codepage == 28603 || codepage == 28605)
        return "ISO-8859-" + std::to_string(codepage - 28590);
    return "CP" + std::to_string(codepage);
}

// Owns one iconv descriptor that converts to UTF-8. It cannot be copied, as two owners would close
// the same descriptor twice.
class Iconv {
public:
    explicit Iconv(int codepage)
    {
        handle_ = iconv_open("UTF-8", iconv_name(codepage).c_str());
        // iconv_open reports failure as -1, not null. Throwing from the constructor also keeps the
        // destructor from closing that invalid handle.
        if (handle_ == reinterpret_cast<iconv_t>(-1))
            throw detail::unsupported_codepage(codepage);
    }
    ~Iconv() { iconv_close(handle_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    std::string convert(std::string_view bytes) const
    {
        // Puts the descriptor back in its initial state, since it is reused and an earlier call
        // may have thrown halfway through its input.
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        // A byte can grow to three in UTF-8 (0x80 in 1252 is the euro sign, E2 82 AC), so 10 bytes
        // get room for 34. The extra 4 keep the size above zero, which the doubling below relies
        // on.
        std::string out(bytes.size() * 3 + 4, '\0');
        char* in = const_cast<char*>(bytes.data());
        std::size_t in_left = bytes.size();
        char* dst = out.data();
        std::size_t out_left = out.size();
        while (in_left > 0) {
            if (iconv(handle_, &in, &in_left, &dst, &out_left) == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG) {
                    // resize may move the buffer, so the write position is kept as an offset and
                    // dst is rebuilt from it. iconv has already advanced in and in_left past what
                    // it converted, so the loop resumes there.
                    const std::size_t used = static_cast<std::size_t>(dst - out.data());
                    out.resize(out.size() * 2);
                    dst = out.data() + used;
                    out_left = out.size() - used;
                    continue;
                }
                // iconv stops with in at the byte it refused, so size minus in_left is that byte's
                // offset: 10 bytes with 4 left means offset 6.
                throw detail::undefined_byte(bytes, bytes.size() - in_left, ansi_codepage());
            }
        }
        out.resize(static_cast<std::size_t>(dst - out.data()));
        return out;
    }

private:
    iconv_t handle_;
};

} // namespace

LocalTime creation_time(const std::filesystem::path& file)
{
#ifdef STATX_BTIME
    struct statx sx {};
    if (statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) == 0) {
        // A file system may keep no creation time; the mask tells what was really filled in, and
        // the modification time stands in. If statx itself fails, the plain stat below decides.
        if (sx.stx_mask & STATX_BTIME)
            return to_local(static_cast<std::time_t>(sx.stx_btime.tv_sec));
        return to_local(static_cast<std::time_t>(sx.stx_mtime.tv_sec));
    }
#endif
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        throw Error({path_to_utf8(file)}, std::strerror(errno));
    return to_local(st.st_mtime);
}

std::optional<long long> modification_time(const std::filesystem::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<long long>(st.st_mtime);
}

LocalTime now()
{
    return to_local(std::time(nullptr));
}

int detail::system_ansi_codepage()
{
    return 1252;
}

void detail::check_codepage(int codepage)
{
    // The constructor does the check by throwing; the descriptor is closed again on return.
    const Iconv probe(codepage);
}

std::string decode_ansi(std::string_view bytes)
{
    // Most RAPID is plain ASCII, which every supported code page maps to itself.
    // iconv refuses the bytes a code page leaves undefined (0x81 in 1252).
    if (is_plain_ascii(bytes))
        return std::string(bytes);
    // Per thread, because a descriptor carries conversion state and cannot serve two threads at
    // once.
    thread_local int cached_cp = 0;
    thread_local std::unique_ptr<Iconv> converter;
    const int cp = ansi_codepage();
    if (!converter || cached_cp != cp) {
        converter = std::make_unique<Iconv>(cp);
        // Set only after the new converter exists: if its constructor throws, the old converter
        // and its number still match.
        cached_cp = cp;
    }
    return converter->convert(bytes);
}

void open_in_spreadsheet(const std::filesystem::path& workbook)
{
    // Everything the child needs is prepared before fork: after fork only
    // async-signal-safe calls are made. The double fork reparents the opener
    // to init, so we neither wait for it nor leave a zombie behind. A failed
    // start comes back as errno through a pipe that a successful exec closes.
    std::string path = workbook.string();
    char prog[] = "xdg-open";
    char* argv[] = {prog, path.data(), nullptr};
    const auto cannot_start = [&](int error) {
        return Error({path_to_utf8(workbook)}, std::string("cannot start xdg-open: ") + std::strerror(error));
    };
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        throw cannot_start(errno);
    const pid_t child = fork();
    if (child < 0) {
        // Saved first, as the close calls may overwrite errno.
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        throw cannot_start(error);
    }
    if (child == 0) {
        ::close(report[0]);
        // A session of its own detaches the opener from the terminal, so Ctrl+C there does not
        // reach it.
        setsid();
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, STDIN_FILENO);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        const pid_t opener = fork();
        if (opener == 0)
            execvp(prog, argv);
        // Reached with 0 only when execvp failed and returned, and with -1 when the second fork
        // failed; both send errno. _exit skips the exit handlers and stdio buffers inherited from
        // the parent.
        if (opener <= 0) {
            const int error = errno;
            [[maybe_unused]] const ssize_t sent = write(report[1], &error, sizeof error);
            _exit(127);
        }
        _exit(0);
    }
    ::close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got = 0;
    // Waits until the opener has either started or failed. The parent's own write end must be
    // closed by now, or the end of the pipe would never be seen; a successful start reads 0 bytes.
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error))
        throw cannot_start(error);
}

bool spreadsheet_program_found()
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on stdout does not inherit close-on-exec, so it survives into the child while
    // both original pipe ends close.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char prog[] = "xdg-mime";
    char query[] = "query";
    char which[] = "default";
    char type[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    char* argv[] = {prog, query, which, type, nullptr};
    pid_t child = 0;
    const int rc = posix_spawnp(&child, prog, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string answer;
    if (rc == 0) {
        // Drained before waitpid, since a child blocked on a full pipe would never exit. Appending
        // stops once 4096 bytes are held, so the answer stays below 4096 + 512.
        char buffer[512];
        ssize_t n = 0;
        // a desktop file name is short; more is read only to let the child end
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0 && answer.size() < 4096)
                answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (rc != 0)
        return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // A clean exit with nothing but white space printed counts as no program found.
    return ok && answer.find_first_not_of(" \t\r\n") != std::string::npos;
}

std::string read_regular_file(const std::filesystem::path& file)
{
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before the type check
    // can refuse it. O_NOCTTY keeps a terminal device from becoming the controlling terminal.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw Error(path_to_utf8(file) + ": " + (errno == ENOENT ? "not found" : std::strerror(errno)));
    struct closer {
        int fd;
        ~closer() { ::close(fd); }
    } guard{fd};
    struct stat st {};
    // Asks the open descriptor rather than the path, so the file checked is the file read even if
    // the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0)
        throw Error(path_to_utf8(file) + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw Error(path_to_utf8(file) + ": not a regular file");
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Error(path_to_utf8(file) + ": " + std::strerror(errno));
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

std::filesystem::path full_path(const std::filesystem::path& path)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // Works on the text alone: the file need not exist, and "a/../b" becomes "b" without following
    // links. If no absolute path can be made, the given one is normalised instead.
    return (ec ? path : absolute).lexically_normal();
}

std::optional<std::filesystem::path> final_path(const std::filesystem::path& path)
{
    std::error_code ec;
    // Unlike full_path, this follows symbolic links and needs the whole path to exist; otherwise
    // the result is empty.
    std::filesystem::path found = std::filesystem::canonical(path, ec);
    if (ec)
        return std::nullopt;
    return found;
}

std::optional<std::string> quoted_backslash_mistake(const std::string&)
{
    // a POSIX shell hands over every argument as it was quoted
    return std::nullopt;
}

namespace {

extern "C" void remove_staged_and_end(int signal)
{
    detail::remove_staged_files();
    // SA_RESETHAND has put back the default, which ends the program
    ::raise(signal);
    // Only reached if the raised signal did not end the program; uses the shell's convention, such
    // as 130 for SIGINT (2).
    _exit(128 + signal);
}

} // namespace

void detail::install_cleanup_handlers()
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL)
            continue; // ignored (nohup) or handled by someone else
        struct sigaction action {};
        action.sa_handler = remove_staged_and_end;
        sigemptyset(&action.sa_mask);
        // SA_NODEFER leaves the signal unblocked inside its handler, so raise takes effect at
        // once. Without it the signal would stay pending and _exit would run first, hiding from
        // the parent process that a signal ended the program.
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction(signal, &action, nullptr);
    }
}

void detail::remove_in_handler(const char* utf8)
{
    ::unlink(utf8);
}

bool ending_requested()
{
    // the handler above ends the program itself
    return false;
}

int exit_status(int status)
{
    return status;
}

bool stderr_is_terminal()
{
    return isatty(STDERR_FILENO) == 1;
}

std::vector<std::string> arguments_utf8(int argc, char** argv)
{
    // Skips the program name; with argc 0 both ends are argv and the list is empty.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::error_code detail::create_new_file(const std::filesystem::path& file)
{
    // O_EXCL makes the test and the creation one step, so two processes cannot both create the
    // name; an existing symbolic link is refused too. Mode 0600 gives access to the owner alone.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::error_code(errno, std::generic_category());
    ::close(fd);
    return {};
}

} // namespace ruvex::platform
