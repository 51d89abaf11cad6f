#pragma once

// What the tests need of the operating system beside what the programs need:
// environment changes, whether permission bits can refuse this process, and
// starting a built program without a shell. Linked by the tests only.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ruvex::platform::testing {

void set_environment(const char* name, const char* value);
void unset_environment(const char* name);

// False where permission bits do not stop this process: root on POSIX, and
// Windows, where they map to the read-only attribute only.
bool permissions_refuse_access();

// False where files have no POSIX mode bits to keep (Windows: only a
// read-only attribute).
bool keeps_posix_modes();

// Runs `program` with `args` (UTF-8, each one whole argument, no shell),
// standard input empty, standard output and error into the two files, and
// waits for it. Returns its exit status, or -1 when it did not exit normally
// or could not be started.
int run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                const std::filesystem::path& out, const std::filesystem::path& err);

// The signals that end a program and that a running program can be sent
// here: SIGINT, SIGTERM, SIGHUP; on Windows SIGINT, standing for the
// console's Ctrl+C (and SIGBREAK for Ctrl+Break, which Wine cannot send).
std::vector<int> ending_signals();

// Starts `program` as run_program does (on Windows with a console of its
// own), calls `ready` about every millisecond until it says yes, then sends
// the program `signal` and waits for its end. True when the signal ended the
// program (false when it ended on its own first); nullopt where no signal can
// be sent.
std::optional<bool> interrupt_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                                      const std::filesystem::path& out, const std::filesystem::path& err,
                                      const std::function<bool()>& ready, int signal);

// Runs `body` in a child process limited to `address_space` bytes (no limit
// under AddressSanitizer, which reserves more) and returns the child's exit
// status, -1 when it did not exit normally; nullopt where a process cannot be
// forked (Windows).
std::optional<int> run_in_child(const std::function<int()>& body, std::size_t address_space);

// Ends this process after `seconds` (0 cancels), so a test that blocks on a
// FIFO fails instead of hanging. Windows, which has no FIFOs, leaves it to ctest's timeout.
void end_process_after(unsigned seconds);

// Makes a FIFO at `path`. Empty on success, else why it cannot be done here.
std::string make_fifo(const std::filesystem::path& path);

// Mounts an empty file system of `bytes` at the folder `at`. Empty on success,
// else why it cannot be done here; unmount_filesystem undoes it.
std::string mount_small_filesystem(const std::filesystem::path& at, std::size_t bytes);
void unmount_filesystem(const std::filesystem::path& at);

} // namespace ruvex::platform::testing
