/*
 * Walks the program lines of a backup's modules and hands the wanted kinds to a visitor, together
 * with the module, procedure and line number they stand in. A scan opens the backup, reads a
 * member's bytes, prepares them as member_text and passes them to walk_lines, which classifies
 * each line and keeps track of the place. Whole-backup scans use one opening for all modules and
 * note binary ones in a list instead of walking them.
 */
#include "backup/module_scan.h"

#include "backup/abb_backup.h"
#include "backup/member_reader.h"
#include "backup/tar_reader.h"
#include "platform/error.h"
#include "text/text.h"

#include <unordered_set>

namespace ruvex {

member_reader open_backup(const ABB_backup& backup, const std::function<bool(std::string_view)>& keep)
{
    // each opening reads its own copy of the bytes
    if (backup.archive_in_memory)
        return member_reader(*backup.archive_in_memory, backup._typ_backupu, backup.entry_name(), keep);
    return member_reader(backup._sciezka, backup._typ_backupu, backup.entry_name(), keep);
}

// The predicate holds a reference to plik, so the name must outlive every call of it. Stored TAR
// names are brought to member paths before the comparison.
member_reader reader_of_member(const ABB_backup& backup, const std::string& plik)
{
    return open_backup(backup, [&plik](std::string_view stored) { return tar_member_path(stored) == plik; });
}

namespace {

// A member's text ready to be walked. Text whose lines are its bytes (plain
// ASCII, UTF-8) is walked in place; anything else is decoded up front, so
// that a bad byte is reported before any line is seen.
struct member_text {
    // A view only: the caller's bytes must outlive this object when the text is walked in place.
    std::string_view bytes;
    bool universal_newlines = false;
    bool in_place = true;
    std::vector<std::string> decoded;

    // The ruvex:: in front of universal_newlines is needed, since the field of that name hides the
    // function inside the struct.
    member_text(const ABB_backup& backup, const std::string& plik, std::string_view member_bytes)
        : bytes(member_bytes), universal_newlines(ruvex::universal_newlines(backup._typ_backupu)),
          in_place(lines_as_stored(member_bytes))
    {
        if (!in_place)
            decoded = member_lines(std::string(member_bytes), universal_newlines, backup.entry_name(), plik);
    }

    // Every line in the shape member_lines gives it, line end included.
    template <class F> void for_each_line(F&& each) const
    {
        if (!in_place) {
            for (const std::string& line : decoded)
                each(std::string_view(line));
            return;
        }
        ruvex::for_each_line(bytes, universal_newlines, each);
    }
};

void walk_lines(const ABB_backup& backup, const std::string& plik, const member_text& text, unsigned kinds,
                const view_visitor& visitor)
{
    // The line number starts at 0 and is raised before each line is looked at, so the first line
    // is 1.
    record_header header{backup._nazwa_robota, "", "", 0};
    parameter_list parameters;
    text.for_each_line([&](std::string_view line) {
        ++header.line;
        keyed_view k = classify_view(line);
        // Has to see every line in order, ahead of the filter below, or its count of open
        // parentheses would go wrong. A parameter such as "VAR robtarget trans)" is classified as
        // data and loses that kind here, while its payload stays.
        if (parameters.holds(k, line))
            k.kind = std::nullopt;
        // The place is updated before the filter, so it is right even when the caller did not ask
        // for module or procedure lines. A PROC line is therefore visited with its own name set,
        // an ENDPROC line with the procedure already cleared.
        if (k.kind == line_kind::module)
            header.module = k.payload;
        else if (k.kind == line_kind::endmodule)
            header.module.clear();
        else if (k.kind == line_kind::proc)
            header.procedure = k.payload;
        else if (k.kind == line_kind::endproc)
            header.procedure.clear();
        // Each kind has its bit in the mask, and lines without a kind pass only if no_kind is in
        // it.
        if (!(kinds & (k.kind ? kind_bit(*k.kind) : no_kind)))
            return;
        try {
            visitor(header, k, line);
        } catch (const Error& e) {
            // An Error that already names its place goes on unchanged; others get the backup,
            // member and current line.
            if (!e.unplaced())
                throw;
            throw Error({backup.entry_name(), plik, header.line}, e.reason());
        }
    });
}

} // namespace

void scan_member(const ABB_backup& backup, const std::string& plik, unsigned kinds, const view_visitor& visitor)
{
    // The string from read_member is a temporary that lives until scan_bytes returns, so the view
    // of it holds for the whole walk.
    scan_bytes(backup, plik, reader_of_member(backup, plik).read_member(plik), kinds, visitor);
}

void scan_bytes(const ABB_backup& backup, const std::string& plik, std::string_view bytes, unsigned kinds,
                const view_visitor& visitor)
{
    walk_lines(backup, plik, member_text(backup, plik, bytes), kinds, visitor);
}

void read_modules(const ABB_backup& backup, const std::function<void(const std::string& plik, std::string bytes)>& each)
{
    // The predicate must choose the same modules as the loop below, which asks for members in the
    // order of _lista_plikow.
    const member_reader reader = open_backup(
        backup, [](std::string_view stored) { return ABB_backup::is_program_module(tar_member_path(stored)); });
    for (const std::string& plik : backup._lista_plikow)
        if (ABB_backup::is_program_module(plik))
            each(plik, reader.read_member(plik));
}

void scan_modules(const ABB_backup& backup, std::vector<std::string>& passed_over, unsigned kinds,
                  const view_visitor& visitor, const std::function<void(const std::string& plik)>& on_member)
{
    // the modules already passed over, so that a long list is not searched per module
    std::unordered_set<std::string> known(passed_over.begin(), passed_over.end());
    read_modules(backup, [&](const std::string& plik, std::string bytes) {
        // Tested before member_text is built, so binary content is never decoded and cannot fail
        // as a bad line.
        if (looks_binary(bytes)) {
            // A module already in the list is not added again when several scans share it.
            if (known.insert(plik).second)
                passed_over.push_back(plik);
            return;
        }
        // Built before on_member is called: a module with an undecodable byte throws without
        // having been announced.
        const member_text text(backup, plik, bytes);
        if (on_member)
            on_member(plik);
        walk_lines(backup, plik, text, kinds, visitor);
    });
}

void scan_modules(ABB_backup& backup, unsigned kinds, const view_visitor& visitor,
                  const std::function<void(const std::string& plik)>& on_member)
{
    scan_modules(backup, backup._passed_over_modules, kinds, visitor, on_member);
}

} // namespace ruvex
