#pragma once

// The module scans' inner loop for the collectors of this library: lines are
// handed over as views into the member's bytes, and only lines of the kinds a
// collector asks for reach it. The public line_visitor scans are built on it.

#include "backup/klucz.h"
#include "backup/member_reader.h"
#include "backup/records.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvex {

class ABB_backup;

// Kind masks: one bit per line_kind, one for lines of no kind.
constexpr unsigned kind_bit(line_kind kind)
{
    return 1u << static_cast<unsigned>(kind);
}
inline constexpr unsigned no_kind = 1u << 8;
inline constexpr unsigned all_kinds = (1u << 9) - 1;

// `line` is the line as read, line end included; the views live for the call.
using view_visitor = std::function<void(const record_header& header, const keyed_view& klucz, std::string_view line)>;

// As walk_member and walk_modules, telling the visitor only about
// lines whose kind is in `kinds`.
void scan_member(const ABB_backup& backup, const std::string& plik, unsigned kinds, const view_visitor& visitor);
void scan_modules(ABB_backup& backup, unsigned kinds, const view_visitor& visitor,
                  const std::function<void(const std::string& plik)>& on_member = {});
// The file scan over bytes already read from member `plik`.
void scan_bytes(const ABB_backup& backup, const std::string& plik, std::string_view bytes, unsigned kinds,
                const view_visitor& visitor);
// An opening of the backup, from its path or from the bytes it holds in
// memory; a TAR keeps the members `keep` chooses.
member_reader open_backup(const ABB_backup& backup, const std::function<bool(std::string_view)>& keep = {});
// An opening of the backup that keeps just this one member.
member_reader reader_of_member(const ABB_backup& backup, const std::string& plik);
// Every program module of task 1 with its bytes, binary ones included, in
// member-list order; the container is opened once.
void read_modules(const ABB_backup& backup,
                  const std::function<void(const std::string& plik, std::string bytes)>& each);
// The same, adding the binary modules passed over to `passed_over` instead.
void scan_modules(const ABB_backup& backup, std::vector<std::string>& passed_over, unsigned kinds,
                  const view_visitor& visitor, const std::function<void(const std::string& plik)>& on_member = {});

} // namespace ruvex
