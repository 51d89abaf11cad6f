#pragma once

// Shared between platform_common.cpp and the two OS implementations; not for
// the rest of the program.

#include "platform/error.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace ruvex::platform::detail {

// The code page decode_ansi uses when RUVEX_ANSI_CODEPAGE is not set.
int system_ansi_codepage();

// Throws unsupported_codepage(codepage) when this system cannot convert it.
void check_codepage(int codepage);

// The one message for a code page the system cannot convert: the setting's
// fault when RUVEX_ANSI_CODEPAGE chose it.
Error unsupported_codepage(int codepage);

// The one message for a byte the code page leaves undefined, on both systems.
inline Error undefined_byte(std::string_view bytes, std::size_t at, int codepage)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(bytes[at]));
    return Error("byte " + std::string(hex) + " at offset " + std::to_string(at) + " is not valid in code page " +
                 std::to_string(codepage));
}

// Installs what removes the staged files when the system asks the program to
// end (POSIX: SIGINT, SIGTERM and SIGHUP where the program left them at their
// default; Windows: the console's control events). Called once, at the first
// staged file.
void install_cleanup_handlers();

// Whether a staged file is registered now.
bool staged_files_pending();

// Removes every registered staged file; safe in a signal handler (no lock,
// no allocation).
void remove_staged_files();

// Removes a file named in UTF-8, from a signal handler: async-signal-safe
// calls only.
void remove_in_handler(const char* utf8);

// Creates `file` only when nothing is there (and closes it): no error then;
// std::errc::file_exists when something is, std::errc::filename_too_long for
// a name or path too long for the system, else the system's own error.
std::error_code create_new_file(const std::filesystem::path& file);

} // namespace ruvex::platform::detail
