#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace ruvex {

// Where a failure happened, as far as it is known: the backup (its entry
// name) or another file, the member inside it and the line.
struct error_place {
    error_place() = default;
    error_place(std::string entry_, std::optional<std::string> member_ = std::nullopt,
                std::optional<int> line_ = std::nullopt)
        : entry(std::move(entry_)), member(std::move(member_)), line(line_)
    {
    }

    std::optional<std::string> entry;
    std::optional<std::string> member;
    std::optional<int> line;
};

// Every failure that ends a command. what() is the place and the reason in
// one line, formatted by `format` alone, e.g.
//   R1_backup.zip: RAPID/TASK1/PROGMOD/Main.mod:37: zone "nZone" is not a whole number
// The one-line parsers (zone numbers, robtarget values, code page decoding)
// do not know where their line came from and throw an Error without a place;
// the scan that called them throws it again with the place.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& reason) : Error(error_place{}, reason) {}
    Error(error_place place, const std::string& reason);

    const error_place& place() const { return place_; }
    const std::string& reason() const { return reason_; }
    // True when neither entry, member nor line is known.
    bool unplaced() const { return !place_.entry && !place_.member && !place_.line; }

    // "entry: member:line: reason", each part of the place only when known.
    static std::string format(const error_place& place, const std::string& reason);

private:
    error_place place_;
    std::string reason_;
};

} // namespace ruvex
