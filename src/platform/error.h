#pragma once

#include <stdexcept>
#include <string>

namespace ruvex {

// Every failure that ends a command. The message names what failed: the backup
// (entry name), and where known the member and the line, e.g.
//   R1_backup.zip: RAPID/TASK1/PROGMOD/Main.mod:37: zone "nZone" is not a whole number
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown by the one-line parsers (zone numbers, robtarget values, ...), which do
// not know where their line came from. The module scan that called them catches
// it and rethrows an Error prefixed with backup, member and line number.
class LineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace ruvex
