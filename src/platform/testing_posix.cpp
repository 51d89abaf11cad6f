/*
 * Runs other programs and child processes for the tests through plain POSIX calls, and changes the
 * environment, limits and file systems they run with. The run and interrupt functions share one
 * launcher, which returns a process id or -1, and the caller then has to collect the child with
 * waitpid. Failures come back as return values, as -1, false or a text with the errno message, and
 * not as exceptions.
 */
#include "platform/testing.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ruvex::platform::testing {

void set_environment(const char* name, const char* value)
{
    ::setenv(name, value, 1);
}

void unset_environment(const char* name)
{
    ::unsetenv(name);
}

bool permissions_refuse_access()
{
    return ::geteuid() != 0;
}

bool keeps_posix_modes()
{
    return true;
}

std::vector<int> ending_signals()
{
    return {SIGINT, SIGTERM, SIGHUP};
}

namespace {

pid_t start_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const std::filesystem::path& out, const std::filesystem::path& err)
{
    // The argument strings are all in place before their pointers are taken, because a later
    // insertion could move them and leave argv dangling.
    std::vector<std::string> owned{program.string()};
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : owned)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens these files itself, so an output path that cannot be opened makes the start
    // fail or the child end with an error status.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // the ending signals at their default, as in a terminal, whatever the test runner ignores
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : ending_signals())
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The set of default signals takes effect only with this flag.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno, and it takes argv[0] as a
    // path without searching PATH.
    const int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return rc == 0 ? pid : -1;
}

// A wait cut short by a signal handler is repeated. A program that exits with 3 gives 3, one
// killed by a signal gives -1.
int wait_for(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                const std::filesystem::path& out, const std::filesystem::path& err)
{
    const pid_t pid = start_program(program, args, out, err);
    return pid < 0 ? -1 : wait_for(pid);
}

std::optional<bool> interrupt_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                                      const std::filesystem::path& out, const std::filesystem::path& err,
                                      const std::function<bool()>& ready, int signal)
{
    const pid_t pid = start_program(program, args, out, err);
    if (pid < 0)
        return false;
    for (;;) {
        int status = 0;
        // With WNOHANG the call returns 0 while the program runs. Until it is collected its
        // process id cannot be reused, so the kill after the loop cannot reach another process.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return false; // ended on its own
        if (ready())
            break;
        ::usleep(1000);
    }
    ::kill(pid, signal);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    // A program that catches the signal and then exits normally counts as not ended by it.
    return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

std::optional<int> run_in_child(const std::function<int()>& body, std::size_t address_space)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
        const rlimit limit{address_space, address_space};
        setrlimit(RLIMIT_AS, &limit);
#else
        (void)address_space;
#endif
        // The exit status when `body` throws: the exception must not unwind into the child's copy
        // of the test runner.
        int code = 1;
        try {
            code = body();
        } catch (...) {
        }
        // _exit skips the exit handlers and stream buffers inherited from the parent, which would
        // otherwise run or be written twice.
        _exit(code);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void end_process_after(unsigned seconds)
{
    ::alarm(seconds);
}

std::string make_fifo(const std::filesystem::path& path)
{
    if (::mkfifo(path.c_str(), 0644) != 0)
        return std::string("cannot make a FIFO here: ") + std::strerror(errno);
    return {};
}

std::string mount_small_filesystem(const std::filesystem::path& at, std::size_t bytes)
{
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return std::string("cannot mount a small tmpfs here: ") + std::strerror(errno);
    return {};
}

void unmount_filesystem(const std::filesystem::path& at)
{
    ::umount(at.c_str());
}

} // namespace ruvex::platform::testing
