/*
 * Reads the code page setting, converts between UTF-8 and filesystem paths, and replaces files as
 * a whole. A replacement takes a fresh name beside the target, registers it in a fixed table of
 * staged files, fills that file and renames it over the target. The termination handlers share the
 * table and read it through atomic flags, so a name is registered before its file is created. What
 * differs by system goes through the detail functions, and a file failure names the path the
 * caller gave, not the temporary one.
 */
#include "platform/platform.h"

#include "platform/error.h"
#include "platform/platform_impl.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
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
    // from_chars skips no blanks and takes no plus sign, so the whole value must be digits:
    // "1250x" stops before the x and leaves end short of last, a number too big for int sets ec,
    // and "-5" parses but fails the range test.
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

// Builds the error without throwing it. The place names the setting only when one is in force;
// otherwise the text blames the system's own code page.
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
    // "RAPID\TASK1" has 11 characters: the first pass takes 0 to 5 and sets start to 6, the second
    // finds no separator, takes 6 to 11 and sets start to 12, which ends the loop. Empty pieces
    // from doubled or outer backslashes are dropped, so a leading one cannot make the result
    // absolute.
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

// Strips names off the end until the remainder exists, then puts them back. If /data/link leads to
// /srv/x and has no "new" in it, /data/link/new/a.xlsx collects "a.xlsx", then "new", and becomes
// /srv/x/new/a.xlsx; the names are collected last first, hence the reverse walk.
std::filesystem::path weakly_final_path(const std::filesystem::path& path)
{
    std::filesystem::path existing = full_path(path);
    std::vector<std::filesystem::path> rest;
    for (;;) {
        if (const std::optional<std::filesystem::path> found = final_path(existing)) {
            std::filesystem::path result = *found;
            for (auto it = rest.rbegin(); it != rest.rend(); ++it)
                result /= *it;
            return result;
        }
        const std::filesystem::path parent = existing.parent_path();
        // A root is its own parent, so without this test the loop would never end when not even
        // the root resolves.
        if (parent == existing || existing.filename().empty())
            return full_path(path);
        rest.push_back(existing.filename());
        existing = parent;
    }
}

// Compares whole path elements, not characters: /a/bc is not within /a/b, because "bc" differs
// from "b". The file system is not consulted.
bool path_within(const std::filesystem::path& inner, const std::filesystem::path& outer)
{
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        // a trailing separator is an empty last element
        if (o->empty() && std::next(o) == outer.end())
            break;
        if (i == inner.end() || *i != *o)
            return false;
    }
    return true;
}

std::filesystem::path link_destination(const std::filesystem::path& path)
{
    std::filesystem::path at = path;
    // as many links as the system itself follows in one path
    for (int links = 0; links < 40; ++links) {
        std::error_code ec;
        // A path where nothing exists is no link either, so a dangling link yields the missing
        // file it names.
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, ec)))
            return at;
        const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
        if (ec)
            throw Error({path_to_utf8(path)}, "the link cannot be read: " + ec.message());
        // A relative link target counts from the folder holding the link, not from the working
        // directory.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    throw Error({path_to_utf8(path)}, "too many links in a row (a loop?)");
}

std::string join_path(const std::string& folder, const std::string& name)
{
    return path_to_utf8(path_from_utf8(folder) / path_from_utf8(name));
}

namespace {

// The files a signal must remove, in a table a handler can read without a
// lock: a slot's path is written before it is marked in use.
struct staged_slot {
    // Claims the slot for one owner; set before the path is copied in.
    std::atomic<bool> used{false};
    // Set once the path is complete; the removal looks at this flag alone, so it never reads a
    // half-copied name.
    std::atomic<bool> ready{false};
    std::array<char, 4096> utf8{};
};
// a report stages its workbook, the probe before it and a spool per sheet
std::array<staged_slot, 32> staged_slots;

} // namespace

bool detail::staged_files_pending()
{
    // Tests the claim rather than ready, so a file whose path is still being copied already counts
    // as pending.
    for (const staged_slot& slot : staged_slots)
        if (slot.used.load())
            return true;
    return false;
}

void detail::remove_staged_files()
{
    for (staged_slot& slot : staged_slots)
        if (slot.ready.load())
            detail::remove_in_handler(slot.utf8.data());
}

staged_file::staged_file(const std::filesystem::path& file) : slot_(-1)
{
    static std::once_flag installed;
    std::call_once(installed, [] { detail::install_cleanup_handlers(); });
    const std::string utf8 = path_to_utf8(file);
    // The path and its terminating zero must both fit, so 4095 bytes is the longest accepted. A
    // longer one leaves slot_ at -1, and the destructor then does nothing.
    if (utf8.size() >= staged_slots[0].utf8.size())
        return; // longer than any path the system takes
    for (std::size_t i = 0; i < staged_slots.size(); ++i) {
        bool expected = false;
        // The exchange succeeds for just one thread per free slot, so two files staged at once
        // cannot share one.
        if (staged_slots[i].used.compare_exchange_strong(expected, true)) {
            std::memcpy(staged_slots[i].utf8.data(), utf8.c_str(), utf8.size() + 1);
            staged_slots[i].ready.store(true);
            slot_ = static_cast<int>(i);
            return;
        }
    }
    // more files staged at once than slots: those past the table are left to the clean-up of a normal end
}

staged_file::~staged_file()
{
    if (slot_ < 0)
        return;
    staged_slot& slot = staged_slots[static_cast<std::size_t>(slot_)];
    // Reverse order of the constructor: ready drops before the slot is released, or a handler
    // could read the path while the next owner overwrites it.
    slot.ready.store(false);
    slot.used.store(false);
}

std::filesystem::path path_from_utf8(std::string_view utf8)
{
    // A char8_t source makes the path constructor read UTF-8 on every platform; plain char would
    // be taken in the ANSI code page on Windows.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string path_to_utf8(const std::filesystem::path& path)
{
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

// Only picks the name and creates nothing. The counter keeps names apart within the process even
// when two calls read the same clock value.
std::filesystem::path temporary_beside(const std::filesystem::path& target)
{
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    for (;;) {
        // Keeps at most nine digits: 12345678901234 becomes 678901234.
        const auto number = static_cast<unsigned long long>(stamp) % 1000000000ull;
        std::filesystem::path candidate =
            dir / path_from_utf8(".ruvex-" + std::to_string(number) + "-" + std::to_string(counter++) + ".tmp");
        std::error_code ec;
        // A failed lookup also reads as not existing, so the name is returned and the caller's
        // attempt to create the file shows the error.
        if (!std::filesystem::exists(candidate, ec))
            return candidate;
    }
}

void check_can_create_beside(const std::filesystem::path& target)
{
    const std::filesystem::path probe = temporary_beside(target);
    const staged_file staged(probe);
    errno = 0;
    std::ofstream out(probe, std::ios::binary);
    // The stream itself gives no reason, so errno is cleared before the open and copied before
    // later calls can change it; 0 means no reason is known.
    const int why = errno;
    if (!out) {
        std::error_code ec;
        const std::filesystem::path dir = probe.parent_path();
        const bool folder = std::filesystem::is_directory(dir, ec);
        const std::string reason =
            why == ENAMETOOLONG || ec == std::errc::filename_too_long ? "its path is too long for the system"
            : !folder                                                 ? "its folder does not exist"
            : why != 0 ? "no file can be created in its folder: " + std::generic_category().message(why)
                       : "no file can be created in its folder";
        throw Error({path_to_utf8(target)}, reason);
    }
    out.close();
    std::error_code ec;
    std::filesystem::remove(probe, ec);

    // The target's own name, which the temporary file does not have, is
    // tried too where nothing is yet: a name the system refuses shows now,
    // not at the rename after the whole report.
    if (std::filesystem::exists(std::filesystem::symlink_status(target, ec)))
        return;
    const std::error_code made = detail::create_new_file(target);
    if (!made) {
        // ours alone now: a signal meanwhile takes it away too
        const staged_file staged_target(target);
        std::filesystem::remove(target, ec);
        return;
    }
    // Something took the name after the test above; it is not ours, so it is neither staged nor
    // removed.
    if (made == std::errc::file_exists)
        return;
    throw Error({path_to_utf8(target)}, made == std::errc::filename_too_long
                                            ? "its name is too long for the system"
                                            : "the system refuses this file name: " + made.message());
}

void copy_mode(const std::filesystem::path& model, const std::filesystem::path& file)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(model, ec);
    if (ec || !std::filesystem::is_regular_file(status))
        return;
    std::filesystem::permissions(file, status.permissions(), ec);
}

// On failure `from` is deleted as well, so the caller has nothing to clean up but cannot retry
// with the same file.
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
    // Declared outside the block so the registration lasts until the rename is over.
    const staged_file staged(tmp);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            throw Error({path_to_utf8(target)}, "cannot write a temporary file beside it");
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing brings out a write error while it can still be tested; the block then closes
        // the stream, since Windows does not rename a file held open this way.
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            throw Error({path_to_utf8(target)}, "write failed (disk full?)");
        }
    }
    // Done before the rename, so the new file already has the old one's mode when it appears under
    // the target's name.
    copy_mode(target, tmp);
    rename_over(tmp, target);
}

} // namespace ruvex::platform
