#pragma once

// The statements of a robot's program that decide which collision zones it
// holds where: its routines, the collision instructions and calls in them and
// the branches and loops around those. A small reading of RAPID statements
// (comments and strings skipped, statements may span lines), not a parser of
// the language: expressions, declarations and every other instruction are
// passed over.
//
// Everything is kept compact, since a line's programs are read whole: one
// flat array of statements per program, a construct followed by its children
// up to its `end`, zones in one shared array, names once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvex {

enum class routine_kind : std::uint8_t { proc, func, trap };

enum class statement_kind : std::uint8_t {
    request,   // a collision request: zones [value, end) of rapid_program::zones
    clearance, // a collision clearance: the same
    call,      // a call of routine `value` of rapid_program::routines
    // a call whose routine the text does not name (late binding through a
    // variable, CallByVar with a variable): names[value] is its text
    call_unresolved,
    choice, // IF or TEST: its branches follow, up to statement `end`
    // one way through a choice: its statements follow, up to `end`; `value`
    // is 1 for the way round an IF without ELSE (the IF taking no branch)
    branch,
    loop,    // WHILE or FOR: its body follows, up to `end`
    return_, // RETURN
    exit_,   // EXIT
    raise_,  // RAISE
};

struct rapid_statement {
    statement_kind kind = statement_kind::request;
    // the line of the instruction; for a branch its IF, ELSEIF, ELSE, CASE or
    // DEFAULT, or for the way round an IF without ELSE the line of its ENDIF
    // (the IF itself for a one-line IF)
    int line = 0;
    std::uint32_t value = 0;
    std::uint32_t end = 0;
};

struct rapid_module {
    std::string member; // member path in the backup
    std::string name;   // as the line classifier reads the MODULE line
};

struct rapid_routine {
    std::string name;
    routine_kind kind = routine_kind::proc;
    std::uint32_t module = 0; // into rapid_program::modules
    int line = 0;             // of its header
    // its statements [first, end) of rapid_program::statements
    std::uint32_t first = 0;
    std::uint32_t end = 0;
};

struct rapid_program {
    std::vector<rapid_module> modules;
    std::vector<rapid_routine> routines;
    std::vector<rapid_statement> statements;
    std::vector<int> zones;
    std::vector<std::string> names;

    // The routine of that name in any letter case (the first of several).
    std::optional<std::uint32_t> find_routine(std::string_view name) const;
    // Bytes held, for the memory benchmarks.
    std::size_t bytes_held() const;
};

// Reads the program modules of one program line by line. Calls are resolved
// once every module is read: a call of a name no module defines (a built-in
// instruction such as MoveL) is dropped, and so are constructs left empty.
class rapid_program_reader {
public:
    rapid_program_reader();
    ~rapid_program_reader();
    rapid_program_reader(const rapid_program_reader&) = delete;
    rapid_program_reader& operator=(const rapid_program_reader&) = delete;

    // Starts a module member; its lines follow.
    void begin_member(const std::string& member);
    // One line as read (line end allowed), numbered from 1 within the member.
    // A collision instruction whose zone is no number throws an Error without
    // a place, as the collision scan does.
    void line(int number, std::string_view text);
    rapid_program finish();

private:
    struct state;
    std::unique_ptr<state> state_;
};

class ABB_backup;

// The program of a backup's task-1 modules, read with the backup scan; the
// binary modules passed over are added to `passed_over`. Errors name the
// backup, member and line.
rapid_program read_rapid_program(const ABB_backup& backup, std::vector<std::string>& passed_over);

// The program of one member's text, for tests and benchmarks.
rapid_program read_rapid_program(const std::string& member, std::string_view text);

} // namespace ruvex
