/*
 * Turns RAPID module text into one flat statement array in which each construct stores the index
 * just past its last inner statement. read_line cuts lines into tokens, push gathers them until a
 * statement is complete, and process hands it to the routine handling or to statement, which opens
 * and closes constructs on a stack. All steps share one state, so begin_member has to come before
 * a member's lines. finish comes once, at the end, because calls can be matched to routines only
 * when all members have been read.
 */
#include "backup/rapid_program.h"

#include "backup/abb_backup.h"
#include "backup/klucz.h"
#include "backup/module_scan.h"
#include "backup/rapid_text.h"
#include "platform/error.h"
#include "text/text.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>
#include <utility>

namespace ruvex {

namespace {

// Stands for "no module entry yet" and "no collision reading"; real indexes count up from 0.
constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
// Deeper nesting than any program a controller runs; it bounds the reading's
// recursion on a hostile module.
constexpr std::size_t max_nesting = 500;

// `to` is the word DO, which ends a loop header as THEN ends an IF header. Any word that is not in
// the table, such as a routine or variable name, is `other`.
enum class keyword : std::uint8_t {
    other,
    if_,
    then_,
    elseif_,
    else_,
    endif_,
    test_,
    case_,
    default_,
    endtest_,
    while_,
    to,
    endwhile_,
    for_,
    endfor_,
    return_,
    exit_,
    raise_,
    proc_,
    func_,
    trap_,
    endproc_,
    endfunc_,
    endtrap_,
    endmodule_,
    local_,
    error_,
    undo_,
    backward_,
    operator_, // AND OR XOR NOT DIV MOD
};

keyword keyword_of(std::string_view word)
{
    static const std::unordered_map<std::string_view, keyword> words{
        {"if", keyword::if_},
        {"then", keyword::then_},
        {"elseif", keyword::elseif_},
        {"else", keyword::else_},
        {"endif", keyword::endif_},
        {"test", keyword::test_},
        {"case", keyword::case_},
        {"default", keyword::default_},
        {"endtest", keyword::endtest_},
        {"while", keyword::while_},
        {"do", keyword::to},
        {"endwhile", keyword::endwhile_},
        {"for", keyword::for_},
        {"endfor", keyword::endfor_},
        {"return", keyword::return_},
        {"exit", keyword::exit_},
        {"raise", keyword::raise_},
        {"proc", keyword::proc_},
        {"func", keyword::func_},
        {"trap", keyword::trap_},
        {"endproc", keyword::endproc_},
        {"endfunc", keyword::endfunc_},
        {"endtrap", keyword::endtrap_},
        {"endmodule", keyword::endmodule_},
        {"local", keyword::local_},
        {"error", keyword::error_},
        {"undo", keyword::undo_},
        {"backward", keyword::backward_},
        {"and", keyword::operator_},
        {"or", keyword::operator_},
        {"xor", keyword::operator_},
        {"not", keyword::operator_},
        {"div", keyword::operator_},
        {"mod", keyword::operator_},
    };
    // The longest key, "endmodule", has 9 letters, so a longer word cannot be a keyword. The size
    // test also keeps the loop below inside the buffer.
    std::array<char, 10> lower{};
    if (word.size() > lower.size())
        return keyword::other;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const auto it = words.find(std::string_view(lower.data(), word.size()));
    return it == words.end() ? keyword::other : it->second;
}

// Keywords that are a statement by themselves.
bool stands_alone(keyword k)
{
    // No ";" follows these words, so push() flushes them at once when they begin a statement.
    // Otherwise ENDIF would swallow the statement after it.
    switch (k) {
    case keyword::else_:
    case keyword::endif_:
    case keyword::endtest_:
    case keyword::endwhile_:
    case keyword::endfor_:
    case keyword::endproc_:
    case keyword::endfunc_:
    case keyword::endtrap_:
    case keyword::endmodule_:
    case keyword::error_:
    case keyword::undo_:
    case keyword::backward_: return true;
    default: return false;
    }
}

enum class token_kind : std::uint8_t { word, number, string, symbol };

// Each token keeps its own line, so a statement spread over several lines is reported at its first
// token. `coll` is valid only until flush() clears `colls`.
struct token {
    token_kind kind = token_kind::symbol;
    keyword key = keyword::other;
    int line = 0;
    std::string text;          // a string without its quotes, doubled quotes undone
    std::uint32_t coll = none; // a collision instruction: its reading in `colls`
};

bool is_symbol(const token& t, std::string_view s)
{
    // The kind is tested as well as the text, so a string literal holding ";" or "%" does not end
    // or begin a statement.
    return t.kind == token_kind::symbol && t.text == s;
}

bool word_start(char c)
{
    // Plain ASCII ranges, independent of the locale. A byte above 127 starts no word and becomes a
    // one-byte symbol.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool word_char(char c)
{
    return word_start(c) || (c >= '0' && c <= '9');
}

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether a one-line IF's condition can end with this token.
bool ends_operand(const token& t)
{
    // After an operator the condition is still incomplete. In "IF a AND b Stop;" the split cannot
    // fall before b, since AND ends no operand, but it can fall before Stop, since b does.
    switch (t.kind) {
    case token_kind::word: return t.key != keyword::operator_ && t.key != keyword::if_;
    case token_kind::number:
    case token_kind::string: return true;
    case token_kind::symbol: return t.text == ")" || t.text == "]" || t.text == "}";
    }
    return false;
}

// Whether a statement can begin with this token.
bool begins_statement(const token& t)
{
    // "%" opens the call form that takes the routine's name from a string.
    return (t.kind == token_kind::word && t.key != keyword::operator_) || is_symbol(t, "%");
}

// One entry of the stack of unfinished constructs. `index` is the statement whose `end`
// close_top() fills in.
struct open_construct {
    std::uint32_t index = 0;
    statement_kind kind = statement_kind::branch;
    bool test = false;      // a TEST, not an IF
    bool way_round = false; // has its ELSE or DEFAULT
};

} // namespace

// The fields differ in lifetime: `pending`, `colls` and `depth` last for one statement, `open` and
// the two flags for one routine, the module fields for one module, and the program with its call
// names for the whole reading.
struct rapid_program_reader::state {
    rapid_program program;
    // call targets by name in lower case, resolved in finish()
    std::vector<std::string> call_names;
    // Gives repeated calls of one name the same number. Until compact() runs, a call's value is
    // this position in `call_names`, not a routine index.
    std::unordered_map<std::string, std::uint32_t> call_name_index;

    std::string member;
    std::string module_name;
    // Index into program.modules, set by the module's first routine; a module without routines
    // gets no entry.
    std::uint32_t module = none;
    bool in_routine = false;
    bool in_handler = false; // ERROR, UNDO or BACKWARD: not followed
    // Innermost construct last. It is empty whenever no routine is being read.
    std::vector<open_construct> open;

    std::vector<token> pending;
    std::vector<collision_instruction> colls; // of the pending statement
    int depth = 0;                            // brackets open in the pending statement

    // Feeds one line to the tokenizer. `pending` survives the call, so a statement may run over
    // several lines, whereas a string ends with its line at the latest.
    void read_line(int number, std::string_view text)
    {
        const keyed_view k = classify_view(text);
        if (k.kind == line_kind::module) {
            module_name = std::string(k.payload);
            module = none;
        } else if (k.kind == line_kind::endmodule) {
            module_name.clear();
            module = none;
        }
        const std::string_view code = strip_comment(text);
        std::size_t i = 0;
        while (i < code.size()) {
            const char c = code[i];
            token t;
            t.line = number;
            if (c == '"') {
                t.kind = token_kind::string;
                std::size_t j = i + 1;
                // A doubled quote stands for one: "a""b" is stored as a"b. Without a closing quote
                // the string takes the rest of the line, and i then lands past the end, which
                // stops the outer loop.
                for (; j < code.size(); ++j) {
                    if (code[j] == '"') {
                        if (j + 1 < code.size() && code[j + 1] == '"') {
                            t.text += '"';
                            ++j;
                            continue;
                        }
                        break;
                    }
                    t.text += code[j];
                }
                i = j + 1;
            } else if (word_start(c)) {
                std::size_t j = i + 1;
                while (j < code.size() && word_char(code[j]))
                    ++j;
                t.kind = token_kind::word;
                t.text = std::string(code.substr(i, j - i));
                t.key = keyword_of(t.text);
                if (starts_with_nocase(t.text, "movej_coll") || starts_with_nocase(t.text, "movel_coll")) {
                    // read as the collision scan reads the line from here
                    if (auto info = ABB_backup::antykolizja_info(text.substr(i))) {
                        // Only the first token carries the reading. The instruction's other tokens
                        // are still gathered as usual so that its ";" ends the statement.
                        t.coll = static_cast<std::uint32_t>(colls.size());
                        colls.push_back(std::move(*info));
                    }
                }
                i = j;
            } else if (digit(c)) {
                // 1.5E-3 becomes one token. An "e" without digits behind it is left for the next
                // word, so "2e" gives the number 2 and the word e. A leading sign is a symbol of
                // its own.
                std::size_t j = i + 1;
                while (j < code.size() && (digit(code[j]) || code[j] == '.'))
                    ++j;
                if (j < code.size() && (code[j] == 'e' || code[j] == 'E')) {
                    std::size_t e = j + 1;
                    if (e < code.size() && (code[e] == '+' || code[e] == '-'))
                        ++e;
                    if (e < code.size() && digit(code[e])) {
                        j = e;
                        while (j < code.size() && digit(code[j]))
                            ++j;
                    }
                }
                t.kind = token_kind::number;
                t.text = std::string(code.substr(i, j - i));
                i = j;
            } else if (static_cast<unsigned char>(c) <= ' ') {
                // The unsigned cast matters where char is signed: bytes above 127 would compare as
                // negative and be skipped as blanks.
                ++i;
                continue;
            } else {
                // ":=" has to be one token. As a lone ":" after a first word it would look like a
                // label, and push() would cut "x := 1;" in two.
                const std::string_view two = code.substr(i, 2);
                const bool pair = two == ":=" || two == "<>" || two == "<=" || two == ">=";
                t.text = std::string(code.substr(i, pair ? 2 : 1));
                i += t.text.size();
            }
            push(std::move(t));
        }
        // Headers without a terminator end with their line.
        if (!pending.empty() && depth == 0) {
            // The header word is looked for behind LOCAL. "PROC main()" and "TEST n" end here,
            // while a parameter list broken over lines stays together because its open bracket
            // keeps `depth` above 0.
            const token& first = pending[pending.size() > 1 && pending[0].key == keyword::local_ ? 1 : 0];
            const bool header = first.key == keyword::proc_ || first.key == keyword::func_ ||
                                first.key == keyword::trap_ || first.key == keyword::test_ ||
                                starts_with_nocase(first.text, "module");
            if (header && first.kind == token_kind::word)
                flush();
        }
    }

    // Decides where a statement ends: at a word that stands alone, at ";", THEN or DO, or at the
    // ":" of a case or label.
    void push(token t)
    {
        if (pending.empty() && t.kind == token_kind::word && stands_alone(t.key)) {
            pending.push_back(std::move(t));
            flush();
            return;
        }
        // A stray closing bracket does not take the count below 0; a negative depth would block
        // the tests for depth 0 until the next flush.
        if (t.kind == token_kind::symbol) {
            if (t.text == "(" || t.text == "[" || t.text == "{")
                ++depth;
            else if ((t.text == ")" || t.text == "]" || t.text == "}") && depth > 0)
                --depth;
        }
        pending.push_back(std::move(t));
        // `last` points into `pending` and is dead once flush() has run. A ";" ends the statement
        // even with brackets open, so a missing bracket does not run on into later statements.
        // "CASE 1, 2:" ends at its ":", and so does a label, being a word and ":" alone.
        const token& last = pending.back();
        if (is_symbol(last, ";") || last.key == keyword::then_ || last.key == keyword::to)
            flush();
        else if (is_symbol(last, ":") && depth == 0 &&
                 (pending[0].key == keyword::case_ || pending[0].key == keyword::default_ ||
                  (pending.size() == 2 && pending[0].kind == token_kind::word)))
            flush();
    }

    void flush()
    {
        // process() reads `pending` and `colls`, so it runs before they are cleared. Resetting
        // `depth` keeps an unbalanced bracket out of the next statement.
        process();
        pending.clear();
        colls.clear();
        depth = 0;
    }

    // The order of the tests matters. A routine header counts everywhere, even inside a handler or
    // a routine that lacks its end. The end words come before the handler test, since a handler is
    // left only through them or a new header.
    void process()
    {
        std::size_t s = pending[0].key == keyword::local_ ? 1 : 0;
        if (s >= pending.size())
            return;
        const token& f = pending[s];
        const keyword k = f.key;
        if (k == keyword::proc_ || k == keyword::trap_ || k == keyword::func_) {
            // FUNC has its type before the name
            const std::size_t at = s + (k == keyword::func_ ? 2 : 1);
            // In "LOCAL FUNC num Dist(" s is 1 and the name is token 3. A header without a name
            // starts nothing and leaves the current routine open.
            if (at < pending.size() && pending[at].kind == token_kind::word) {
                end_routine(f.line);
                start_routine(k == keyword::proc_   ? routine_kind::proc
                              : k == keyword::trap_ ? routine_kind::trap
                                                    : routine_kind::func,
                              pending[at].text, f.line);
            }
            return;
        }
        if (!in_routine)
            return;
        if (k == keyword::endproc_ || k == keyword::endfunc_ || k == keyword::endtrap_ || k == keyword::endmodule_) {
            end_routine(f.line);
            return;
        }
        if (in_handler)
            return;
        if (k == keyword::error_ || k == keyword::undo_ || k == keyword::backward_) {
            // The body's constructs get their ends before the handler begins; from here to the
            // routine's end nothing more is recorded.
            close_all(f.line);
            in_handler = true;
            return;
        }
        statement(s);
    }

    // Records the statement that begins at pending[s]. s is above 0 after LOCAL and when
    // one_line_if() passes on the instruction behind its condition.
    void statement(std::size_t s)
    {
        const token& f = pending[s];
        const int line = f.line;
        // Between TEST and its first CASE only a case or an end can stand:
        // anything else there is not run, and a choice holds only branches.
        const bool ends_or_branches = f.key == keyword::case_ || f.key == keyword::default_ ||
                                      f.key == keyword::endtest_ || f.key == keyword::elseif_ ||
                                      f.key == keyword::else_ || f.key == keyword::endif_ ||
                                      f.key == keyword::endwhile_ || f.key == keyword::endfor_;
        if (!open.empty() && open.back().kind == statement_kind::choice && !ends_or_branches)
            return;
        switch (f.key) {
        case keyword::if_:
            // A THEN as last token marks the block form. The choice and its first branch open
            // together, so the statements that follow land in the branch.
            if (pending.back().key == keyword::then_) {
                open_construct_at(statement_kind::choice, line, false);
                open_construct_at(statement_kind::branch, line, false);
                return;
            }
            one_line_if(s);
            return;
        case keyword::elseif_:
        case keyword::else_:
            // Unwinding closes the previous branch and leaves the IF's choice on top, which the
            // flag and the new branch rely on. An ELSE without an open IF is dropped. "IF a THEN
            // x; ELSE y; ENDIF" becomes choice, branch, call x, branch, call y.
            if (!unwind_to(false, line))
                return;
            if (f.key == keyword::else_)
                open.back().way_round = true;
            open_construct_at(statement_kind::branch, line, false);
            return;
        case keyword::endif_:
        case keyword::endtest_:
            // With the inner constructs closed, the choice itself is on top and close_top() ends
            // it.
            if (unwind_to(f.key == keyword::endtest_, line))
                close_top(line);
            return;
        case keyword::test_: open_construct_at(statement_kind::choice, line, true); return;
        case keyword::case_:
        case keyword::default_:
            // Looks for the innermost TEST, closing on the way any IF or loop still open inside
            // the previous case.
            if (!unwind_to(true, line))
                return;
            if (f.key == keyword::default_)
                open.back().way_round = true;
            open_construct_at(statement_kind::branch, line, false);
            return;
        case keyword::while_:
        case keyword::for_: open_construct_at(statement_kind::loop, line, false); return;
        case keyword::endwhile_:
        case keyword::endfor_:
            // Either word ends the innermost loop, WHILE or FOR, together with whatever is still
            // open inside it. With no loop open it is ignored.
            for (std::size_t i = open.size(); i-- > 0;)
                if (open[i].kind == statement_kind::loop) {
                    while (open.size() > i)
                        close_top(line);
                    return;
                }
            return;
        // Only the kind and the line are kept; a returned expression is not read.
        case keyword::return_: add(statement_kind::return_, line); return;
        case keyword::exit_: add(statement_kind::exit_, line); return;
        case keyword::raise_: add(statement_kind::raise_, line); return;
        default: break;
        }
        simple_statement(s);
    }

    // IF cond instruction; : the instruction begins at the first word that
    // follows a complete operand outside brackets.
    void one_line_if(std::size_t s)
    {
        // In "IF di1=1 MoveHome;" the split falls before MoveHome, a word right behind the operand
        // 1. Words inside brackets are passed over, and the test on i requires at least one token
        // of condition.
        int level = 0;
        for (std::size_t i = s + 1; i < pending.size(); ++i) {
            const token& t = pending[i];
            if (level == 0 && i > s + 1 && begins_statement(t) && ends_operand(pending[i - 1])) {
                // only a simple instruction can follow: a construct's keyword
                // here is a damaged IF, read as nothing
                if (t.key != keyword::other && t.key != keyword::return_ && t.key != keyword::exit_ &&
                    t.key != keyword::raise_)
                    return;
                // Builds the same choice and branch as the block form, so compact() needs no case
                // of its own for it.
                open_construct_at(statement_kind::choice, pending[s].line, false);
                open_construct_at(statement_kind::branch, pending[s].line, false);
                // Goes through statement() so that RETURN, EXIT and RAISE are recognised too. None
                // of the instructions let through opens a construct, so the two close_top() calls
                // meet exactly the two opened above.
                statement(i);
                close_top(pending[s].line); // the branch
                close_top(pending[s].line); // the choice, with its way round
                return;
            }
            if (t.kind == token_kind::symbol) {
                if (t.text == "(" || t.text == "[" || t.text == "{")
                    ++level;
                else if (t.text == ")" || t.text == "]" || t.text == "}")
                    --level;
            }
        }
    }

    // Tries the special forms in turn and takes what remains as a call by its first word.
    void simple_statement(std::size_t s)
    {
        const token& f = pending[s];
        const std::size_t n = pending.size();
        // Yields nullptr past the statement's end, so a form cut short fails its test instead of
        // reading outside `pending`.
        auto at = [&](std::size_t i) -> const token* { return s + i < n ? &pending[s + i] : nullptr; };
        if (f.coll != none) {
            const collision_instruction& a = colls[f.coll];
            // Zones are made unique within this instruction only, as the search starts at `first`:
            // 3, 5, 3 adds 3 and 5. The start is worked out anew each time because push_back may
            // move the array.
            const auto first = static_cast<std::uint32_t>(program.zones.size());
            for (int zone : a.zones)
                if (std::find(program.zones.begin() + first, program.zones.end(), zone) == program.zones.end())
                    program.zones.push_back(zone);
            // Here value and end bound a range in program.zones, not in the statements, so
            // compact() can copy them unchanged.
            add(a.kind == "req" ? statement_kind::request : statement_kind::clearance, f.line, first,
                static_cast<std::uint32_t>(program.zones.size()));
            return;
        }
        if (is_symbol(f, "%")) {
            // %"name"% holds a literal and is a plain call. With a variable or an expression
            // between the signs the target is unknown here and the text is kept instead.
            const token* name = at(1);
            const token* close = at(2);
            if (name && close && name->kind == token_kind::string && is_symbol(*close, "%"))
                call(name->text, f.line);
            else
                unresolved(s, f.line);
            return;
        }
        if (f.kind != token_kind::word)
            return;
        if (starts_with_nocase(f.text, "callbyvar") && f.text.size() == 9) {
            // CallByVar "proc", 3; calls proc3. The number must be plain digits and the last
            // argument: 1.5, a variable or 3+1 makes the call unresolved.
            const token* name = at(1);
            const token* comma = at(2);
            const token* number = at(3);
            const token* end = at(4);
            if (name && comma && number && name->kind == token_kind::string && is_symbol(*comma, ",") &&
                number->kind == token_kind::number && std::all_of(number->text.begin(), number->text.end(), digit) &&
                (!end || is_symbol(*end, ";")))
                call(name->text + number->text, f.line);
            else
                unresolved(s, f.line);
            return;
        }
        const token* next = at(1);
        // "{" and "." cover assignments to an array element or a record component.
        if (next && (is_symbol(*next, ":=") || is_symbol(*next, "{") || is_symbol(*next, ".") || is_symbol(*next, ":")))
            return; // an assignment or a label
        // Instructions such as MoveL are recorded as calls as well. Which names are routines is
        // known only after the last member, and compact() then drops the others.
        call(f.text, f.line);
    }

    void call(const std::string& name, int line)
    {
        std::string lower = ascii_lower(name);
        // try_emplace copies the key, so `lower` can still be moved into the list afterwards. Both
        // containers grow together, which keeps the stored numbers equal to the positions.
        auto [it, added] = call_name_index.try_emplace(lower, static_cast<std::uint32_t>(call_names.size()));
        if (added)
            call_names.push_back(std::move(lower));
        add(statement_kind::call, line, it->second);
    }

    // The statement as written, tokens joined, for the note about it.
    void unresolved(std::size_t s, int line)
    {
        // A blank goes only between two neighbouring tokens that are not symbols, and quotes are
        // doubled again: CallByVar "p", n; is kept as CallByVar "p",n.
        std::string text;
        for (std::size_t i = s; i < pending.size() && !is_symbol(pending[i], ";"); ++i) {
            const token& t = pending[i];
            const bool word_like = t.kind != token_kind::symbol;
            if (!text.empty() && word_like && (i == s || pending[i - 1].kind != token_kind::symbol))
                text += ' ';
            if (t.kind == token_kind::string) {
                text += '"';
                for (char c : t.text)
                    text += c == '"' ? std::string("\"\"") : std::string(1, c);
                text += '"';
            } else {
                text += t.text;
            }
        }
        program.names.push_back(std::move(text));
        add(statement_kind::call_unresolved, line, static_cast<std::uint32_t>(program.names.size() - 1));
    }

    // What value and end mean depends on the kind. The returned index stays good during reading,
    // because statements are only appended until take().
    std::uint32_t add(statement_kind kind, int line, std::uint32_t value = 0, std::uint32_t end = 0)
    {
        const auto index = static_cast<std::uint32_t>(program.statements.size());
        program.statements.push_back({kind, line, value, end});
        return index;
    }

    void open_construct_at(statement_kind kind, int line, bool test)
    {
        // An IF takes two levels, choice and branch, so 250 nested IFs fill the stack and the next
        // one throws. compact() recurses once per level and is bounded by the same limit.
        if (open.size() >= max_nesting)
            throw Error("statements nested deeper than " + std::to_string(max_nesting) + " levels");
        open.push_back({add(kind, line), kind, test, false});
    }

    // Ends the innermost construct; an IF without ELSE gets its way round, an
    // empty branch at `line`. A TEST without DEFAULT gets none: its cases are
    // taken as all the values the program uses (station numbers, modes).
    void close_top(int line)
    {
        // The empty branch is added before the choice's end is set, so it lies inside. "IF di1=1
        // MoveHome;" at index 0 gives choice 0 with end 4, branch 1 with end 3, call 2 and the
        // added branch 3 with end 4. Value 1 tells it from written branches, which have 0.
        const open_construct c = open.back();
        if (c.kind == statement_kind::choice && !c.way_round && !c.test)
            add(statement_kind::branch, line, 1, static_cast<std::uint32_t>(program.statements.size() + 1));
        program.statements[c.index].end = static_cast<std::uint32_t>(program.statements.size());
        open.pop_back();
    }

    // Closes everything inside the innermost IF (test false) or TEST; false
    // when there is none open.
    bool unwind_to(bool test, int line)
    {
        // Searches from the innermost outwards and leaves the found choice open on top. When it
        // returns false, nothing has been closed.
        for (std::size_t i = open.size(); i-- > 0;)
            if (open[i].kind == statement_kind::choice && open[i].test == test) {
                while (open.size() > i + 1)
                    close_top(line);
                return true;
            }
        return false;
    }

    void close_all(int line)
    {
        while (!open.empty())
            close_top(line);
    }

    void start_routine(routine_kind kind, const std::string& name, int line)
    {
        // The module entry is made once, by the first routine after a MODULE line or a new member.
        if (module == none) {
            module = static_cast<std::uint32_t>(program.modules.size());
            program.modules.push_back({member, module_name});
        }
        // The range starts out empty; end_routine() sets its real end.
        const auto first = static_cast<std::uint32_t>(program.statements.size());
        program.routines.push_back({name, kind, module, line, first, first});
        in_routine = true;
        in_handler = false;
    }

    void end_routine(int line)
    {
        // Harmless outside a routine, so callers need not check first. The constructs are closed
        // before the size is taken, since closing an IF may add a branch that belongs to this
        // routine.
        if (!in_routine)
            return;
        close_all(line);
        program.routines.back().end = static_cast<std::uint32_t>(program.statements.size());
        in_routine = false;
        in_handler = false;
    }

    void end_member()
    {
        pending.clear();
        colls.clear();
        depth = 0;
        end_routine(0);
        module = none;
        module_name.clear();
    }

    // The routine a call names: one of the caller's module first.
    std::optional<std::uint32_t> resolve(const std::unordered_map<std::string, std::vector<std::uint32_t>>& by_name,
                                         std::uint32_t name, std::uint32_t caller_module) const
    {
        // The lists are in reading order, so a name missing from the caller's module goes to the
        // first routine read with it. No list is empty, as each is created by adding a routine.
        const auto it = by_name.find(call_names[name]);
        if (it == by_name.end())
            return std::nullopt;
        for (std::uint32_t r : it->second)
            if (program.routines[r].module == caller_module)
                return r;
        return it->second.front();
    }

    // Copies [i, end) of `from` to `to` without calls of names no routine
    // has and without constructs left empty.
    void compact(const std::vector<rapid_statement>& from, std::uint32_t i, std::uint32_t end,
                 std::vector<rapid_statement>& to,
                 const std::unordered_map<std::string, std::vector<std::uint32_t>>& by_name, std::uint32_t module_of)
    {
        // Works on index ranges: a construct is copied, its body is copied by recursion, and its
        // end is then rewritten, because dropped calls shift everything behind them.
        while (i < end) {
            const rapid_statement s = from[i];
            if (s.kind == statement_kind::call) {
                const auto target = resolve(by_name, s.value, module_of);
                // From here on a call's value is a routine index instead of a name number.
                if (target)
                    to.push_back({statement_kind::call, s.line, *target, 0});
                ++i;
                continue;
            }
            if (s.kind != statement_kind::choice && s.kind != statement_kind::branch &&
                s.kind != statement_kind::loop) {
                to.push_back(s);
                ++i;
                continue;
            }
            const auto at = static_cast<std::uint32_t>(to.size());
            to.push_back(s);
            compact(from, i + 1, s.end, to, by_name, module_of);
            to[at].end = static_cast<std::uint32_t>(to.size());
            // A loop left with nothing but itself is removed. Inner constructs are finished first,
            // so a loop that held only such leftovers goes too. An empty branch stays for now,
            // since it is a way through its choice.
            if (s.kind == statement_kind::loop && to.size() == at + 1)
                to.pop_back();
            if (s.kind == statement_kind::choice) {
                bool empty = true;
                // Steps from branch to branch through their ends. The choice goes only when every
                // branch is empty: an IF around a lone MoveL shrinks to two empty branches and
                // vanishes, while one real call keeps them all.
                for (std::uint32_t b = at + 1; b < to.size(); b = to[b].end)
                    empty = empty && to[b].end == b + 1;
                if (empty)
                    to.resize(at);
            }
            i = s.end;
        }
    }

    rapid_program take()
    {
        // Closes the last routine first, as its range is needed below. The name table is built
        // only now, so a call may name a routine that was read after it.
        end_member();
        std::unordered_map<std::string, std::vector<std::uint32_t>> by_name;
        for (std::uint32_t r = 0; r < program.routines.size(); ++r)
            by_name[ascii_lower(program.routines[r].name)].push_back(r);
        std::vector<rapid_statement> compacted;
        compacted.reserve(program.statements.size());
        // Each range is read by compact() before it is replaced by its place in the new array. The
        // caller's module goes along so that its own routines win.
        for (rapid_routine& r : program.routines) {
            const auto first = static_cast<std::uint32_t>(compacted.size());
            compact(program.statements, r.first, r.end, compacted, by_name, r.module);
            r.first = first;
            r.end = static_cast<std::uint32_t>(compacted.size());
        }
        // bytes_held() counts capacity, so spare room would show up there.
        compacted.shrink_to_fit();
        program.statements = std::move(compacted);
        program.zones.shrink_to_fit();
        return std::move(program);
    }
};

rapid_program_reader::rapid_program_reader() : state_(std::make_unique<state>()) {}

// Defined here, where `state` is a complete type; unique_ptr needs that to delete it.
rapid_program_reader::~rapid_program_reader() = default;

void rapid_program_reader::begin_member(const std::string& member)
{
    // Ends the previous member, so an unfinished statement or routine there does not reach into
    // this one.
    state_->end_member();
    state_->member = member;
}

void rapid_program_reader::line(int number, std::string_view text)
{
    state_->read_line(number, text);
}

rapid_program rapid_program_reader::finish()
{
    // Moves the program out, which leaves the reader spent.
    return state_->take();
}

std::optional<std::uint32_t> rapid_program::find_routine(std::string_view name) const
{
    // Ignores case and returns the first match in reading order, whatever its module. Comparing
    // sizes first saves lowering most names.
    for (std::uint32_t r = 0; r < routines.size(); ++r)
        if (routines[r].name.size() == name.size() && ascii_lower(routines[r].name) == ascii_lower(name))
            return r;
    return std::nullopt;
}

std::size_t rapid_program::bytes_held() const
{
    // An estimate from capacities, not sizes. Short strings stored inside their own object are
    // counted twice, and allocator overhead is left out.
    std::size_t n = modules.capacity() * sizeof(rapid_module) + routines.capacity() * sizeof(rapid_routine) +
                    statements.capacity() * sizeof(rapid_statement) + zones.capacity() * sizeof(int) +
                    names.capacity() * sizeof(std::string);
    for (const rapid_module& m : modules)
        n += m.member.capacity() + m.name.capacity();
    for (const rapid_routine& r : routines)
        n += r.name.capacity();
    for (const std::string& s : names)
        n += s.capacity();
    return n;
}

rapid_program read_rapid_program(const ABB_backup& backup, std::vector<std::string>& passed_over)
{
    rapid_program_reader reader;
    // Every kind is asked for, lines of no kind included, since the tokenizer needs the whole
    // text. The reader relies on the member callback coming before that member's lines.
    scan_modules(
        backup, passed_over, all_kinds,
        [&](const record_header& head, const keyed_view&, std::string_view line) { reader.line(head.line, line); },
        [&](const std::string& member) { reader.begin_member(member); });
    return reader.finish();
}

rapid_program read_rapid_program(const std::string& member, std::string_view text)
{
    rapid_program_reader reader;
    reader.begin_member(member);
    // Incremented before use, so the first line is number 1.
    int number = 0;
    for_each_line(text, true, [&](std::string_view line) { reader.line(++number, line); });
    return reader.finish();
}

} // namespace ruvex
