#include "platform/platform.h"

#include "platform/error.h"
#include "platform/platform_impl.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <system_error>

namespace ruvex::platform {

namespace {

constexpr const char* codepage_setting = "RUVEX_ANSI_CODEPAGE";

// The setting as "RUVEX_ANSI_CODEPAGE=value", the place of its errors; an
// empty value counts as not set.
std::optional<std::string> codepage_value()
{
    const char* env = std::getenv(codepage_setting);
    if (!env || !*env)
        return std::nullopt;
    return std::string(env);
}

error_place setting_place(const std::string& value)
{
    return {std::string(codepage_setting) + "=" + value};
}

} // namespace

int ansi_codepage()
{
    const std::optional<std::string> value = codepage_value();
    if (!value)
        return detail::system_ansi_codepage();
    // Windows code pages are numbered from 37 to 65001; 0 would mean "the
    // system's", which is what leaving the setting out says.
    int cp = 0;
    const char* first = value->data();
    const char* last = first + value->size();
    const auto [end, ec] = std::from_chars(first, last, cp);
    if (ec != std::errc{} || end != last || cp <= 0 || cp > 65535)
        throw Error(setting_place(*value),
                    "not a code page number (a Windows code page such as 1250, 65001 for UTF-8, 28591 for ISO 8859-1)");
    return cp;
}

void check_ansi_codepage()
{
    detail::check_codepage(ansi_codepage());
}

Error detail::unsupported_codepage(int codepage)
{
    const std::string reason = "code page " + std::to_string(codepage) + " cannot be converted on this system";
    if (const std::optional<std::string> value = codepage_value())
        return Error(setting_place(*value), reason);
    return Error("the system's " + reason);
}

std::filesystem::path working_dir_file(std::string_view name)
{
    return std::filesystem::current_path() / path_from_utf8(name);
}

std::filesystem::path member_to_path(std::string_view member)
{
    std::filesystem::path result;
    std::size_t start = 0;
    while (start <= member.size()) {
        std::size_t end = member.find('\\', start);
        if (end == std::string_view::npos)
            end = member.size();
        if (end > start)
            result /= path_from_utf8(member.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

std::filesystem::path path_from_utf8(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string path_to_utf8(const std::filesystem::path& path)
{
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

std::filesystem::path temporary_beside(const std::filesystem::path& target)
{
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    for (;;) {
        const auto number = static_cast<unsigned long long>(stamp) % 1000000000ull;
        std::filesystem::path candidate =
            dir / path_from_utf8(".ruvex-" + std::to_string(number) + "-" + std::to_string(counter++) + ".tmp");
        std::error_code ec;
        if (!std::filesystem::exists(candidate, ec))
            return candidate;
    }
}

void check_can_create_beside(const std::filesystem::path& target)
{
    const std::filesystem::path probe = temporary_beside(target);
    errno = 0;
    std::ofstream out(probe, std::ios::binary);
    const int why = errno;
    if (!out) {
        std::error_code ec;
        const std::filesystem::path dir = probe.parent_path();
        const std::string reason = !std::filesystem::is_directory(dir, ec) ? "its folder does not exist"
                                   : why != 0
                                       ? "no file can be created in its folder: " + std::generic_category().message(why)
                                       : "no file can be created in its folder";
        throw Error({path_to_utf8(target)}, reason);
    }
    out.close();
    std::error_code ec;
    std::filesystem::remove(probe, ec);
}

void copy_mode(const std::filesystem::path& model, const std::filesystem::path& file)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(model, ec);
    if (ec || !std::filesystem::is_regular_file(status))
        return;
    std::filesystem::permissions(file, status.permissions(), ec);
}

void rename_over(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (ec) {
        // The clean-up's own outcome must not replace the reason of the failure.
        std::error_code ignored;
        std::filesystem::remove(from, ignored);
        throw Error({path_to_utf8(to)}, "cannot replace the file: " + ec.message());
    }
}

void replace_file_atomically(const std::filesystem::path& target, std::string_view bytes)
{
    const std::filesystem::path tmp = temporary_beside(target);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            throw Error({path_to_utf8(target)}, "cannot write a temporary file beside it");
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            throw Error({path_to_utf8(target)}, "write failed (disk full?)");
        }
    }
    copy_mode(target, tmp);
    rename_over(tmp, target);
}

} // namespace ruvex::platform
