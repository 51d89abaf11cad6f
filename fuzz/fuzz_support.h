#pragma once

// Shared pieces of the fuzz targets: a scratch folder per process and the
// rule that only the core's own errors may leave the code under test.

#include "platform/error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace ruvex::fuzz {

// One folder per fuzzing process (libFuzzer -jobs runs several), in memory
// where /dev/shm exists so the file round trips cost little.
inline const std::filesystem::path& scratch_dir()
{
    static const std::filesystem::path dir = [] {
        std::filesystem::path base = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                         : std::filesystem::temp_directory_path();
        std::filesystem::path d = base / ("ruvex-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

inline void write_bytes(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// Runs `body`; the core's own errors are expected answers to bad input,
// anything else escapes and libFuzzer reports it.
template <class F> void expect_only_ruvex_errors(F&& body)
{
    try {
        body();
    } catch (const Error&) {
    }
}

} // namespace ruvex::fuzz
