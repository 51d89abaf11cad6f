#include "cli/cli.h"

#include "backup/abb_backups.h"
#include "backup/date_text.h"
#include "checks/previous_backup.h"
#include "platform/error.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "reports/report_command.h"
#include "reports/report_workbook.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>

namespace ruvex {

namespace {

enum class command { list, robot_info, collisions, spots, audit, changes, plan };

// The options of the weld-spot plan check, as given.
struct plan_arguments {
    std::optional<std::string> file;    // --plan
    std::optional<std::string> match;   // --match id|name
    std::optional<std::string> sheet;   // --plan-sheet
    std::optional<std::string> columns; // --plan-columns

    bool any() const { return file || match || sheet || columns; }
};

struct invocation {
    command what = command::list;
    std::string folder;
    std::string output;
    bool all = false;
    std::vector<std::string> entries;
    bool open = false;
    bool fail_on_error = false; // audit and plan
    // audit only: where each program is followed from, or today's procedure-by-procedure reading
    std::optional<std::string> entry_routine;
    bool flat = false;
    // spots only: the spot texts in columns of their own instead of comments
    bool values_in_columns = false;
    bool force = false;
    // a backup that cannot be read is named and left out instead of ending the run
    bool skip_damaged = false;
    std::string data; // language.xml and the pictures; empty: the working directory
    // changes only: one explicit pair, and the tolerance of a move
    std::optional<std::string> from;
    std::optional<std::string> to;
    double tolerance = default_tolerance_mm;
    bool have_tolerance = false;
    plan_arguments plan;
};

std::optional<command> command_named(const std::string& name)
{
    if (name == "list")
        return command::list;
    if (name == "robot-info")
        return command::robot_info;
    if (name == "collisions")
        return command::collisions;
    if (name == "spots")
        return command::spots;
    if (name == "audit")
        return command::audit;
    if (name == "changes")
        return command::changes;
    if (name == "plan")
        return command::plan;
    return std::nullopt;
}

// A distance in mm; no value for anything else.
std::optional<double> tolerance_mm(const std::string& text)
{
    double value = 0;
    // from_chars ignores the locale and skips no leading blanks. For "0.5mm" it stops at the "m",
    // so end falls short of the text's end and the value is refused; "inf" parses but fails
    // isfinite, and "-1" fails the sign test.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

// An entry as given: a folder backup's name with the "/" or "\\" that tab
// completion writes after it names the same entry.
std::string entry_argument(std::string name)
{
    while (name.size() > 1 && (name.back() == '/' || name.back() == '\\'))
        name.pop_back();
    return name;
}

// The options that take the next argument as their value.
bool takes_value(const std::string& option)
{
    return option == "-o" || option == "--entry" || option == "--from" || option == "--to" || option == "--tolerance" ||
           option == "--data" || option == "--entry-routine" || option == "--plan" || option == "--match" ||
           option == "--plan-sheet" || option == "--plan-columns";
}

// Takes one option of the plan check; false when `option` is none of them.
// A mistake in its value goes to `mistake`.
bool take_plan_option(const std::string& option, const std::function<std::string()>& value, plan_arguments& plan,
                      std::string& mistake)
{
    std::optional<std::string>* slot = option == "--plan"           ? &plan.file
                                       : option == "--match"        ? &plan.match
                                       : option == "--plan-sheet"   ? &plan.sheet
                                       : option == "--plan-columns" ? &plan.columns
                                                                    : nullptr;
    if (!slot)
        return false;
    if (*slot)
        mistake = option + " given twice";
    *slot = value();
    if (mistake.empty() && (*slot)->empty())
        mistake = option + " is empty";
    if (mistake.empty() && option == "--match" && **slot != "id" && **slot != "name")
        mistake = "--match takes id or name, not \"" + **slot + "\"";
    if (mistake.empty() && option == "--plan-columns") {
        try {
            parse_plan_columns(**slot);
        } catch (const Error& e) {
            mistake = e.what();
        }
    }
    return true;
}

// What is wrong with the plan check's options of this invocation, if anything.
std::optional<std::string> plan_mistake(const invocation& inv)
{
    if (inv.what != command::plan)
        return inv.plan.any()
                   ? std::optional<std::string>("--plan, --match, --plan-sheet and --plan-columns belong to plan")
                   : std::nullopt;
    if (!inv.plan.file)
        return "--plan FILE is missing";
    return std::nullopt;
}

spot_plan_options plan_options_of(const invocation& inv)
{
    spot_plan_options options;
    options.plan = platform::path_from_utf8(*inv.plan.file);
    options.match = inv.plan.match == "name" ? plan_match::by_name : plan_match::by_id;
    if (inv.have_tolerance)
        options.tolerance_mm = inv.tolerance;
    options.sheet = inv.plan.sheet;
    if (inv.plan.columns)
        options.columns = parse_plan_columns(*inv.plan.columns);
    return options;
}

// The arguments as an invocation, or what is wrong with them (exit 2 with the usage).
struct parsed {
    invocation inv;
    // Empty means that inv is valid; run_cli decides by this alone.
    std::string mistake;
};

parsed parse(const std::vector<std::string>& args)
{
    const auto wrong = [](std::string mistake) { return parsed{{}, std::move(mistake)}; };
    if (args.empty())
        return wrong("a command is missing");
    for (const std::string& a : args)
        if (const auto mistake = platform::quoted_backslash_mistake(a))
            return wrong(*mistake);
    invocation inv;
    const auto cmd = command_named(args.front());
    if (!cmd)
        return wrong("unknown command \"" + args.front() + "\"");
    inv.what = *cmd;

    std::vector<std::string> positional;
    bool options_done = false;
    bool have_output = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool is_option = !(options_done || a.empty() || a[0] != '-' || a == "-");
        if (is_option && a == "-o" && have_output)
            return wrong("-o given twice");
        if (is_option && takes_value(a) && i + 1 >= args.size())
            return wrong(a + " needs a value");
        const auto value = [&] { return args[++i]; };
        if (!is_option) {
            positional.push_back(a);
        } else if (a == "--") {
            options_done = true;
        } else if (a == "-o") {
            inv.output = value();
            have_output = true;
        } else if (a == "--all") {
            inv.all = true;
        } else if (a == "--entry") {
            inv.entries.push_back(entry_argument(value()));
        } else if (a == "--open") {
            inv.open = true;
        } else if (a == "--fail-on-error") {
            inv.fail_on_error = true;
        } else if (a == "--entry-routine") {
            if (inv.entry_routine)
                return wrong("--entry-routine given twice");
            inv.entry_routine = value();
            if (inv.entry_routine->empty())
                return wrong("--entry-routine NAME is empty");
        } else if (a == "--flat") {
            inv.flat = true;
        } else if (a == "--values-in-columns") {
            inv.values_in_columns = true;
        } else if (a == "--data") {
            inv.data = value();
            if (inv.data.empty())
                return wrong("--data DIR is empty");
        } else if (a == "--force") {
            inv.force = true;
        } else if (a == "--skip-damaged") {
            inv.skip_damaged = true;
        } else if (a == "--from") {
            if (inv.from)
                return wrong("--from given twice");
            inv.from = entry_argument(value());
        } else if (a == "--to") {
            if (inv.to)
                return wrong("--to given twice");
            inv.to = entry_argument(value());
        } else if (std::string mistake; take_plan_option(a, value, inv.plan, mistake)) {
            if (!mistake.empty())
                return wrong(mistake);
        } else if (a == "--tolerance") {
            const std::string text = value();
            const std::optional<double> tolerance = tolerance_mm(text);
            if (!tolerance)
                return wrong("--tolerance needs a distance in mm, not \"" + text + "\"");
            inv.tolerance = *tolerance;
            inv.have_tolerance = true;
        } else {
            return wrong("unknown option \"" + a + "\"");
        }
    }

    if (positional.size() != 1)
        return wrong(positional.empty() ? "FOLDER is missing" : "only one FOLDER may be given");
    inv.folder = positional.front();
    if (inv.folder.empty())
        return wrong("FOLDER is empty");

    if (inv.what == command::list) {
        if (have_output || inv.all || !inv.entries.empty() || inv.open || inv.fail_on_error || inv.force)
            return wrong("list takes only FOLDER and --skip-damaged");
    }
    if (inv.fail_on_error && inv.what != command::audit && inv.what != command::plan)
        return wrong("--fail-on-error belongs to audit and plan");
    if (const auto mistake = plan_mistake(inv))
        return wrong(*mistake);
    if ((inv.entry_routine || inv.flat) && inv.what != command::audit)
        return wrong("--entry-routine and --flat belong to audit");
    if (inv.values_in_columns && inv.what != command::spots)
        return wrong("--values-in-columns belongs to spots");
    if (inv.entry_routine && inv.flat)
        return wrong("--entry-routine and --flat exclude each other");
    if (inv.what != command::changes && (inv.from || inv.to))
        return wrong("--from and --to belong to changes");
    if (inv.have_tolerance && inv.what != command::changes && inv.what != command::plan)
        return wrong("--tolerance belongs to changes and plan");
    if (inv.what == command::list)
        return {inv, {}};
    if (!have_output)
        return wrong("-o FILE is missing");
    if (inv.output.empty())
        return wrong("-o FILE is empty");
    if (inv.all && !inv.entries.empty())
        return wrong("--all and --entry exclude each other");
    if (inv.from.has_value() != inv.to.has_value())
        return wrong("--from and --to go together");
    if (inv.from && (inv.all || !inv.entries.empty()))
        return wrong("--from and --to exclude --all and --entry");
    if (inv.from && *inv.from == *inv.to)
        return wrong("--from and --to name the same backup \"" + *inv.from + "\"");
    return {inv, {}};
}

// Control characters written out ("\x1B"): names from a backup must not
// drive the terminal. With `line_ends_as_blanks` a line end is a blank.
std::string escaped(const std::string& text, bool line_ends_as_blanks)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (line_ends_as_blanks && (c == '\n' || c == '\r')) {
            out += ' ';
        } else if (b < 0x20 || b == 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// A field of the list output: nothing in it breaks its line or its columns
// (a tab is written out too).
std::string field(const optional_text& text)
{
    return escaped(text.value_or(""), false);
}

// A message on one line, its line ends as blanks and its other control characters written out.
std::string one_line(const std::string& message)
{
    return escaped(message, true);
}

void print_list(const std::vector<rekord_backupu>& backups, std::ostream& out)
{
    for (const rekord_backupu& b : backups) {
        out << (b.newest ? "1" : "0") << '\t' << field(b.nazwa_robota) << '\t' << field(b.wersja_oprogramowania[2])
            << '\t' << field(b.numer_seryjny) << '\t' << date_text(b.time) << '\t' << field(b.container) << '\t'
            << field(b.entry_name) << '\n';
    }
}

// The one line of a usage mistake, then the usage; exit status 2.
int usage_mistake(const std::string& mistake, std::ostream& err)
{
    err << "ruvex: " << one_line(mistake) << '\n' << cli_usage();
    return 2;
}

// The entry of this name; none when the folder has no such backup.
const rekord_backupu* entry_named(const std::vector<rekord_backupu>& backups, const std::string& name)
{
    const auto it =
        std::find_if(backups.begin(), backups.end(), [&](const rekord_backupu& b) { return b.entry_name == name; });
    return it == backups.end() ? nullptr : &*it;
}

// An entry named by --entry, --from or --to that is no backup of the folder
// (nor one left out as damaged): a usage mistake.
std::optional<std::string> unknown_entry(const invocation& inv, const std::vector<rekord_backupu>& backups,
                                         const std::vector<std::string>& damaged)
{
    // Collects the names from all three options and reports the first unknown one. Names of
    // damaged entries pass here; execute then refuses them for --from and --to, while select finds
    // nothing for an --entry of that name.
    std::vector<std::string> named = inv.entries;
    for (const auto& one : {inv.from, inv.to})
        if (one)
            named.push_back(*one);
    for (const std::string& name : named)
        if (!entry_named(backups, name) && std::find(damaged.begin(), damaged.end(), name) == damaged.end())
            return "no backup \"" + name + "\" in " + inv.folder;
    return std::nullopt;
}

// The entries a report runs on: what the window ticks, every entry, or the
// named ones, always in scan order.
std::vector<rekord_backupu> select(const invocation& inv, const std::vector<rekord_backupu>& backups)
{
    std::vector<rekord_backupu> chosen;
    for (const rekord_backupu& b : backups) {
        const bool wanted = inv.all ? true
                            : inv.entries.empty()
                                ? b.newest
                                : std::find(inv.entries.begin(), inv.entries.end(), b.entry_name) != inv.entries.end();
        if (wanted)
            chosen.push_back(b);
    }
    return chosen;
}

// One line on a terminal, written over in place: "ruvex: reading 12/300 R12.zip". The
// work stops when the console asks the program to end (Ctrl+C on Windows), so
// it removes its staged files itself.
backup_progress progress_line(const cli_environment& env, std::ostream& err, const char* doing)
{
    backup_progress progress{{}, platform::ending_requested};
    if (env.progress)
        progress.on_backup = [&err, doing](std::size_t index, std::size_t count, const std::string& entry) {
            err << "\r\033[Kruvex: " << doing << " " << index + 1 << "/" << count << " " << one_line(entry)
                << std::flush;
        };
    return progress;
}

// Takes the progress line off the terminal when the work it follows ends.
struct clear_progress {
    bool on;
    std::ostream& err;
    ~clear_progress()
    {
        if (on)
            err << "\r\033[K" << std::flush;
    }
};

void report_skipped(const std::vector<std::string>& skipped, std::ostream& err)
{
    for (const std::string& module : skipped)
        err << "ruvex: skipped binary module " << one_line(module) << '\n';
}

void check_paths(const invocation& inv)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(platform::path_from_utf8(inv.folder), ec))
        throw Error({inv.folder}, "not a folder");
    if (!inv.output.empty() && std::filesystem::is_directory(platform::path_from_utf8(inv.output), ec))
        throw Error({inv.output}, "is a folder, not a workbook file");
    // before a long scan of the folder
    if (inv.plan.file && !std::filesystem::is_regular_file(platform::path_from_utf8(*inv.plan.file), ec))
        throw Error({*inv.plan.file}, "no weld-spot plan: not a file");
}

// The reports' data files, looked for before the backups are read: a run from
// the wrong folder says where the files must be.
void check_data_folder(const invocation& inv)
{
    const std::filesystem::path folder = platform::path_from_utf8(inv.data);
    for (const char* name : {"language.xml", "vantrel_full_dark_logo_small.png"}) {
        const std::filesystem::path file = data_file(folder, name);
        // something else in its place is the loader's to name
        std::error_code ec;
        // symlink_status does not follow links, so a link to a missing target counts as present
        // and is left to the loader too.
        if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
            throw Error({platform::path_to_utf8(file)},
                        inv.data.empty()
                            ? "not found: the working directory must hold language.xml and the pictures, or "
                              "--data DIR must name the folder that does"
                            : "not found: the folder given with --data must hold language.xml and the pictures");
    }
}

// What the output may not replace: a special file, a data file, a backup of
// the folder (not even with --force), or a document that is no workbook.
void check_output(const invocation& inv, const ABB_backups& scan)
{
    // a link in the output's place is followed, as the workbook will be written
    const std::filesystem::path output = platform::link_destination(platform::path_from_utf8(inv.output));
    refuse_unreplaceable_target(output, platform::path_from_utf8(inv.data));
    refuse_backup_target(platform::path_from_utf8(inv.output), inv.folder, scan._lista_backupow);
    // before the backups are read for the report
    platform::check_can_create_beside(output);
    std::error_code ec;
    // A scheduled export must not overwrite a document named by mistake.
    if (!inv.force && std::filesystem::is_regular_file(output, ec) && !is_workbook(output))
        throw Error({inv.output}, "exists and is not a workbook; give --force to replace it");
}

// Exit status of a run that wrote its output but left backups out.
constexpr int left_out_status = 4;

int execute(const invocation& inv, std::ostream& out, std::ostream& err, const cli_environment& env)
{
    check_paths(inv);
    if (inv.what != command::list)
        check_data_folder(inv);
    std::size_t left_out = 0;
    std::vector<std::string> damaged_entries;
    const auto leave_out = [&](const Error& e) {
        err << (env.progress ? "\r\033[K" : "") << "ruvex: " << one_line(e.what()) << '\n';
        ++left_out;
        if (e.place().entry)
            damaged_entries.push_back(*e.place().entry);
    };
    ABB_backups scan = [&] {
        const clear_progress guard{env.progress, err};
        return ABB_backups(inv.folder, progress_line(env, err, "scanning"),
                           inv.skip_damaged ? ABB_backups::damaged(leave_out) : ABB_backups::damaged());
    }();

    if (inv.what == command::list) {
        print_list(scan._lista_backupow, out);
        return left_out > 0 ? left_out_status : 0;
    }

    check_output(inv, scan);
    if (const auto mistake = unknown_entry(inv, scan._lista_backupow, damaged_entries))
        return usage_mistake(*mistake, err);
    for (const auto& one : {inv.from, inv.to})
        if (one && !entry_named(scan._lista_backupow, *one))
            throw Error({*one}, "was left out as damaged, and --from and --to need both backups");
    std::vector<rekord_backupu> chosen = select(inv, scan._lista_backupow);
    const report_opener hand_over = env.opener ? env.opener : default_opener();
    // The workbook is in place when the hand-over fails: the path is printed
    // all the same, and the failure said after it.
    std::optional<std::string> open_failure;
    const report_opener opener = [&](const std::filesystem::path& workbook) {
        if (!inv.open)
            return;
        try {
            hand_over(workbook);
        } catch (const Error& e) {
            open_failure = e.what();
        }
    };
    // Writes the report on `chosen`; returns the exit status.
    const auto write = [&]() -> int {
        const report_request request{
            scan, chosen, inv.output, opener, platform::path_from_utf8(inv.data), progress_line(env, err, "reading")};
        report_outcome outcome;
        {
            const clear_progress guard{env.progress, err};
            switch (inv.what) {
            case command::robot_info: outcome = write_robot_info(request); break;
            case command::collisions: outcome = write_collision_zones(request); break;
            case command::spots:
                outcome = inv.values_in_columns ? write_spot_list_in_columns(request) : write_spot_list(request);
                break;
            case command::audit: {
                audit_options options;
                options.entry_routine = inv.entry_routine.value_or(options.entry_routine);
                options.flat = inv.flat;
                outcome = write_zone_audit(request, options);
                break;
            }
            case command::changes: {
                changes_options options{std::nullopt, inv.tolerance};
                if (inv.from) {
                    // unknown_entry has found both entries, and neither was left out
                    const rekord_backupu& older = *entry_named(scan._lista_backupow, *inv.from);
                    const rekord_backupu& newer = *entry_named(scan._lista_backupow, *inv.to);
                    options.pair = backup_pair{older, newer};
                }
                outcome = write_changes(request, options);
                break;
            }
            case command::plan: outcome = write_spot_plan(request, plan_options_of(inv)); break;
            case command::list: break;
            }
        }
        report_skipped(outcome.passed_over, err);
        for (const std::string& note : outcome.notes)
            err << "ruvex: " << one_line(note) << '\n';
        // the workbook says so too, but only on its Zones sheet
        if (inv.entry_routine)
            for (const std::string& entry : outcome.without_entry_routine)
                err << "ruvex: " << one_line(entry) << ": no routine " << one_line(*inv.entry_routine)
                    << ": every routine is audited as an entry of its own\n";
        out << escaped(inv.output, false) << '\n';
        if (!outcome.summary.empty())
            err << "ruvex: " << outcome.summary << '\n';
        if (open_failure) {
            err << "ruvex: the workbook was written to " << one_line(inv.output)
                << ", but it could not be opened: " << one_line(*open_failure) << '\n';
            return 1;
        }
        return inv.fail_on_error && outcome.found_errors ? 3 : 0;
    };
    // A backup the report cannot read, named by the error: out of the listing
    // (where the comparison looks for previous backups) and the selection,
    // unless the command names it as one of its pair.
    const auto drop = [&](const Error& e) {
        const std::optional<std::string>& entry = e.place().entry;
        if (!entry || !entry_named(scan._lista_backupow, *entry) ||
            (inv.from && (*entry == *inv.from || *entry == *inv.to)))
            return false;
        const auto named = [&](const rekord_backupu& b) { return b.entry_name == *entry; };
        scan.left_out.push_back({*entry, e.what(), *entry_named(scan._lista_backupow, *entry)});
        std::erase_if(scan._lista_backupow, named);
        std::erase_if(chosen, named);
        return true;
    };
    for (;;) {
        try {
            const int status = write();
            // an alarm the command was asked for goes before the note that backups are missing
            return status == 0 && left_out > 0 ? left_out_status : status;
        } catch (const Error& e) {
            if (!inv.skip_damaged || !drop(e))
                throw;
            leave_out(e);
        }
    }
}

} // namespace

std::string cli_usage()
{
    return "usage: ruvex list FOLDER [--skip-damaged]\n"
           "       ruvex robot-info FOLDER -o FILE [--all | --entry NAME ...] [--open] [--force] [--skip-damaged]\n"
           "       ruvex collisions FOLDER -o FILE [--all | --entry NAME ...] [--open] [--force] [--skip-damaged]\n"
           "       ruvex spots      FOLDER -o FILE [--all | --entry NAME ...] [--open] [--force] [--skip-damaged]\n"
           "                        [--values-in-columns]\n"
           "       ruvex audit      FOLDER -o FILE [--all | --entry NAME ...] [--open] [--force] [--skip-damaged]\n"
           "                        [--fail-on-error] [--entry-routine NAME | --flat]\n"
           "       ruvex changes    FOLDER -o FILE [--all | --entry NAME ... | --from ENTRY --to ENTRY]\n"
           "                        [--tolerance MM] [--open] [--force] [--skip-damaged]\n"
           "       ruvex plan       FOLDER --plan FILE -o FILE [--all | --entry NAME ...] [--match id|name]\n"
           "                        [--tolerance MM] [--plan-sheet NAME] [--plan-columns KEY=HEADER,...]\n"
           "                        [--fail-on-error] [--open] [--force] [--skip-damaged]\n"
           "       ruvex --help | --version\n"
           "\n"
           "list prints one line per backup, fields separated by a TAB: newest flag, robot name,\n"
           "system version, serial number, date, container kind, entry name.\n"
           "The reports run on the newest backup of each robot unless --all or --entry NAME\n"
           "(repeatable) is given; --open starts the spreadsheet program on the written file.\n"
           "audit checks the collision zones of the chosen backups (zones taken in opposite\n"
           "order, requested while held, held at the end, cleared without request, named by\n"
           "one robot only) and prints a summary line such as \"2 errors, 5 warnings\" on stderr.\n"
           "It follows each robot's program from the routine main (or --entry-routine NAME)\n"
           "through its calls, branches and loops (a backup whose program has no routine NAME is\n"
           "named on stderr); --flat reads each procedure alone instead.\n"
           "changes compares each of those backups with the previous backup of its robot (the\n"
           "newest older one in FOLDER), or the backup --from with the backup --to; a point or\n"
           "spot counts as moved when it moved by more than --tolerance (default 0.5 mm).\n"
           "plan compares the spots of those backups with a weld-spot plan (CSV or .xlsx, its first\n"
           "sheet or --plan-sheet NAME): planned spots no robot welds and spots welded twice are\n"
           "errors, spots more than --tolerance (default 2 mm) from the plan or on another robot\n"
           "than planned warnings, spots not in the plan notes. Spots are found by their\n"
           "identifier, or with --match name by their target's name. The plan's columns are found\n"
           "by their headers (id/spot/punkt/name, x, y, z, robot/station/roboter, gun/zange) or\n"
           "named with --plan-columns id=...,x=...,y=...,z=...,robot=...,gun=...; each plan row\n"
           "that cannot be used is named on stderr and the rest are checked.\n"
           "spots --values-in-columns writes each spot's name, robtarget value and instruction in\n"
           "three columns at the end of its row instead of as comments: the form LibreOffice\n"
           "opens for a line of a hundred thousand spots.\n"
           "An existing FILE that is not a workbook is replaced only with --force.\n"
           "--skip-damaged names each backup that cannot be read on stderr, one line each, and\n"
           "leaves it out instead of ending the run.\n"
           "language.xml and the pictures are read from the folder --data DIR, which every\n"
           "command takes; without it from the working directory.\n"
           "Exit status: 0 done (the written file on stdout), 1 a backup or report failed,\n"
           "2 a usage error, 3 audit or plan --fail-on-error found an error (the workbook is written),\n"
           "4 done, but --skip-damaged left a backup out.\n";
}

int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const cli_environment& env)
{
    // Looks at the first argument only: "ruvex list --help" reaches parse and is refused as an
    // unknown option.
    if (!args.empty() && (args.front() == "--help" || args.front() == "-h")) {
        out << cli_usage();
        return 0;
    }
    if (!args.empty() && args.front() == "--version") {
        out << "ruvex " << settings::wersja << '\n';
        return 0;
    }
    const parsed arguments = parse(args);
    if (!arguments.mistake.empty())
        return usage_mistake(arguments.mistake, err);
    try {
        return execute(arguments.inv, out, err, env);
    } catch (const std::exception& e) {
        // Goes through one_line because these messages can carry entry and member names taken from
        // a backup.
        err << "ruvex: " << one_line(e.what()) << '\n';
        return 1;
    }
}

} // namespace ruvex
