#pragma once

// The module scans' inner loop for the collectors of this library: lines are
// handed over as views into the member's bytes, and only lines of the kinds a
// collector asks for reach it. The public line_visitor scans are built on it.

#include "backup/abb_backup.h"
#include "backup/klucz.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvex {

// Kind masks: one bit per rodzaj_linii, one for lines of no kind.
constexpr unsigned bit_rodzaju(rodzaj_linii rodzaj)
{
    return 1u << static_cast<unsigned>(rodzaj);
}
inline constexpr unsigned bez_rodzaju = 1u << 8;
inline constexpr unsigned wszystkie_rodzaje = (1u << 9) - 1;

// `linia` is the line as read, line end included; the views live for the call.
using widok_visitor =
    std::function<void(const naglowek_rekordu& naglowek, const klucz_linii& klucz, std::string_view linia)>;

// As przegladaj_plik and przegladaj_moduly, telling the visitor only about
// lines whose kind is in `rodzaje`.
void skanuj_plik(const ABB_backup& backup, const std::string& plik, unsigned rodzaje, const widok_visitor& visitor);
void skanuj_moduly(ABB_backup& backup, unsigned rodzaje, const widok_visitor& visitor,
                   const std::function<void(const std::string& plik)>& on_member = {});
// The file scan over bytes already read from member `plik`.
void skanuj_tresc(const ABB_backup& backup, const std::string& plik, std::string_view bytes, unsigned rodzaje,
                  const widok_visitor& visitor);
// An opening of the backup, from its path or from the bytes it holds in
// memory; a TAR keeps the members `keep` chooses.
member_reader open_backup(const ABB_backup& backup, const std::function<bool(std::string_view)>& keep = {});
// An opening of the backup that keeps just this one member.
member_reader reader_of_member(const ABB_backup& backup, const std::string& plik);
// Every program module of task 1 with its bytes, binary ones included, in
// member-list order; the container is opened once.
void czytaj_moduly(const ABB_backup& backup,
                   const std::function<void(const std::string& plik, std::string bytes)>& each);
// The same, adding the binary modules passed over to `pominiete` instead.
void skanuj_moduly(const ABB_backup& backup, std::vector<std::string>& pominiete, unsigned rodzaje,
                   const widok_visitor& visitor, const std::function<void(const std::string& plik)>& on_member = {});

} // namespace ruvex
