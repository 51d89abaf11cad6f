// The large line: generates a folder of robot backups (by default 300 backups
// of 150 robots, 40 program modules of 1,500 lines each) and times, in one run,
// the scan, the three reports, the zone audit and the comparison of each newest
// backup with its previous one over the newest backups, beside the floors:
// the same members read (inflate only) through the same archive libraries, and
// a workbook of as many plain cells written with libxlsxwriter.
//
//   bench_line [FOLDER] [--backups N] [--robots N] [--modules N] [--lines N]
//              [--robtargets N] [--spots N] [--collisions N] [--rewritten] [--reindented]
//              [--keep] [benchmark flags]
//
// A FOLDER that holds a line of the same plan is reused; without FOLDER the
// line goes to a temporary folder that is removed afterwards unless --keep.

#include "backup/abb_backup.h"
#include "backup/abb_backups.h"
#include "backup/module_scan.h"
#include "checks/backup_changes.h"
#include "checks/previous_backup.h"
#include "checks/zone_audit.h"
#include "reports/abb_anticollision_excel.h"
#include "reports/abb_changes_excel.h"
#include "reports/abb_robotinfo_excel.h"
#include "reports/abb_spotinfo_excel.h"
#include "reports/abb_zoneaudit_excel.h"
#include "sample_line.h"
#include "support/child_figure.h"

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace ruvex;

namespace {

// The settings of one generated line. run fills it from the command line, make_backup_plan turns
// it and an index into one backup, and generate compares its text with the one stored in the
// folder.
struct plan {
    // The total over all robots, not a count per robot: 300 backups of 150 robots give two each,
    // an older and a newer one.
    int backups = 300;
    int robots = 150;
    // Program modules in one backup; `lines` below is the length asked of each of them.
    int modules = 40;
    int lines = 1500;
    int robtargets = 600; // per backup
    int spots = 300;      // per backup
    int collisions = 100; // per backup
    // the newer backup of a robot has every module written anew (another
    // program of the same shape: every target moved), as after a program
    // release; with `reindented` every line's indentation differs too
    bool rewritten = false;
    // Implies `rewritten`: run sets that flag too, so the new indentation lands on modules made
    // from a new seed.
    bool reindented = false;

    // Serves as the heading printed for a run and as the key that decides whether a kept folder is
    // reused. A setting that changes the generated files has to show up here, otherwise a line
    // made under another value would pass for this one. `reindented` is asked first because it
    // comes with `rewritten` set as well.
    std::string text() const
    {
        std::ostringstream s;
        s << "backups " << backups << " robots " << robots << " modules " << modules << " lines " << lines
          << " robtargets " << robtargets << " spots " << spots << " collisions " << collisions
          << (reindented  ? " newer backups rewrite every module and reindent every line\n"
              : rewritten ? " newer backups rewrite every module\n"
                          : " newer backups touch up every 8th module\n");
        return s.str();
    }
};

// The default sizes quoted here repeat the initialisers of `plan` by hand, so the two change
// together.
const char* const usage =
    "usage: bench_line [FOLDER] [--backups N] [--robots N] [--modules N] [--lines N]\n"
    "                  [--robtargets N] [--spots N] [--collisions N] [--rewritten] [--reindented]\n"
    "                  [--keep] [--benchmark_filter=REGEX ...]\n"
    "Generates a line of robot backups (300 backups of 150 robots, 40 modules of 1,500 lines by default;\n"
    "each robot's newer backup touches up every 8th module, or with --rewritten writes every module anew,\n"
    "every target moved, and with --reindented also changes every line's indentation) and times the scan,\n"
    "the reports and the checks beside their floors, each in a child process of its own with its peak memory.\n"
    "The comparison is set beside unpacking both backups of each pair and diff -r of the two folders.\n"
    "A FOLDER holding a line of the same plan is reused; without FOLDER a temporary one is used and removed\n"
    "unless --keep. --benchmark_filter=changes runs the comparison's figures only.\n";

// Every line's leading blanks as one tab more: no line of the module stays as it was.
std::string reindented(const std::string& text)
{
    std::string out;
    // Room for the added tabs: one per line stays within a twentieth of the text as long as lines
    // average 20 bytes or more. Shorter lines merely make the string grow again.
    out.reserve(text.size() + text.size() / 20);
    for (std::size_t start = 0; start < text.size();) {
        // The line feed stays with its line, so the pieces put together give back the text with
        // nothing but tabs added. A last line without a line feed runs to the end of the text, and
        // an empty text gives an empty result.
        const std::size_t lf = text.find('\n', start);
        const std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
        out += '\t';
        out.append(text, start, end - start);
        start = end;
    }
    return out;
}

const char* const plan_file = ".line-plan";

// Splits `total` over `parts` as evenly as whole numbers allow, without losing the remainder: each
// share is the difference of two rounded-down running totals, so the shares add up to `total`. 100
// collisions over 40 modules give 2, 3, 2, 3 and so on, since the running totals are 2, 5, 7, 10.
// `parts` must not be zero, and total * parts has to fit an int.
int share(int total, int parts, int i)
{
    return total * (i + 1) / parts - total * i / parts;
}

// Hundreds, tens and units of the number go into separate fields, so two robots do not share a
// name: 0 gives ZB0100_01R01, 149 gives ZB0101_05R10 and 1000 gives ZB0110_01R11. The backups of
// one robot are built with the same name.
std::string robot_name(int r)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "ZB%04d_%02dR%02d", 100 + r / 100, 1 + (r / 10) % 10, 1 + r % 10 + (r / 1000) * 10);
    return buf;
}

// A touch-up between two backups of a robot: every 50th line of the module
// changed, a robtarget moved or a move instruction given a comment.
std::string touched_up(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 100);
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
        std::string line = text.substr(start, end - start);
        start = end;
        if (++number % 50 == 0) {
            // A 9 goes in front of the first digit of the first number, behind a minus sign if
            // there is one: [[100 becomes [[9100 and [[-525 becomes [[-9525. The comparison with
            // '-' adds 0 or 1 to the position, which keeps the number well formed.
            if (const auto value = line.find(":=[["); value != std::string::npos)
                line.insert(value + 4 + (line[value + 4] == '-'), "9");
            else if (line.find("MoveL p") != std::string::npos || line.find("MoveJ p") != std::string::npos)
                line.insert(line.find_last_not_of("\r\n") + 1, " ! touched up");
        }
        out += line;
    }
    return out;
}

// Builds backup number `index` in memory from the plan alone, with no shared mutable state, so
// several threads can call it at once and the same index gives the same backup. It needs at least
// one robot, which run checks before anything is generated.
sample::backup make_backup_plan(const plan& p, int index)
{
    // Indices run through the robots in turn, and the last p.robots of them are the newer backups.
    // With 300 backups of 150 robots, robot 3 owns index 3 (older) and index 153 (newer).
    const int robot = index % p.robots;
    const bool older = index < p.backups - p.robots;
    static const sample::container kinds[] = {sample::container::zip, sample::container::tar,
                                              sample::container::folder};
    sample::backup b;
    // The three container kinds alternate by index. With the default plan both backups of a robot
    // get the same kind, as 150 is a multiple of 3.
    b.kind = kinds[index % 3];
    const std::string name = robot_name(robot);
    // The index in the entry name keeps the backups of one robot apart; a folder backup gets no
    // extension.
    b.entry = name + "_" + std::to_string(index) +
              (b.kind == sample::container::zip   ? ".zip"
               : b.kind == sample::container::tar ? ".tar"
                                                  : "");
    // The version differs between older and newer, so a pair differs in its system data even where
    // a module is equal. The options that depend on the robot number make the set of options vary
    // over the line.
    b.system = {name,
                "6700-" + std::to_string(100000 + robot),
                "C:/Systems/" + name,
                "RobotWare",
                older ? "6.07.01.00" : "6.08.01.00",
                {"709-1 DeviceNet Master/Slave", "635-5 Spot Servo", "613-1 Collision Detection", "623-1 Multitasking",
                 robot % 2 ? "Collision Avoidance" : "888-2 PROFINET Controller/Device"},
                {"IRB 6700-200/2.60", "Drive System 120/380", robot % 3 ? "ServoGun DC-Inverter" : "Track Motion"}};
    // Runs on through all modules of the backup: with 7 spots in the first module, the second one
    // starts at 8.
    int spot = 1;
    for (int m = 0; m < p.modules; ++m) {
        sample::module_plan mp;
        mp.name = "Station" + std::to_string(m + 1);
        mp.lines = p.lines;
        mp.spots = share(p.spots, p.modules, m);
        // A module gets at least as many targets as spots. Where the plan asks for more spots than
        // targets, the targets are raised here and the backup holds more of them than the plan's
        // figure.
        mp.robtargets = std::max(share(p.robtargets, p.modules, m), mp.spots);
        mp.collisions = share(p.collisions, p.modules, m);
        mp.first_spot = spot;
        // Stays within 1 to 63 and shifts with robot and module: robot 2, module 5 gives 1 + (14 +
        // 15) % 63 = 30, and robot 9, module 0 wraps round to 1.
        mp.first_zone = 1 + (robot * 7 + m * 3) % 63;
        // One module per backup, the first, is asked to declare the tools.
        mp.declares_tools = m == 0;
        // the backups of one robot hold the same program, touched up in the newer one
        mp.seed = static_cast<unsigned>(robot * 1000 + m) + (!older && p.rewritten ? 500000u : 0u);
        // The seed above leaves out the backup index, which is what gives both backups of a robot
        // the same program. Robot and module stay distinct in it up to 1,000 modules, and the
        // 500000 added for a rewritten program lies beyond the plain seeds of the first 500
        // robots.
        spot += mp.spots;
        std::string text = sample::rapid_module(mp);
        if (!older && p.reindented)
            text = reindented(text);
        else if (!older && !p.rewritten && m % 8 == 0)
            text = touched_up(text);
        // At most one of the two changes above is applied. In the plain plan modules 0, 8, 16, 24
        // and 32 of 40 are touched up, and the other 35 are equal in both backups of a robot.
        b.members.push_back({"RAPID/TASK1/PROGMOD/" + mp.name + ".mod", std::move(text)});
    }
    b.members.push_back({"RAPID/TASK1/SYSMOD/user.sys", "MODULE user(SYSMODULE)\r\nENDMODULE\r\n"});
    return b;
}

// Writes the backups from..to-1 with four threads and returns when all are written. generate
// relies on that wait: the second batch may not start while one of the first is still being
// written.
void write_in_parallel(const plan& p, const fs::path& dir, int from, int to)
{
    // The counter hands out the work: next++ gives an index to one thread alone, and a thread
    // stops at its first index past the end. An empty range, as when there are as many backups as
    // robots, ends at once.
    std::atomic<int> next{from};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i; (i = next++) < to;)
                sample::write_backup(dir, make_backup_plan(p, i));
        });
    for (std::thread& w : workers)
        w.join();
}

// Makes sure `dir` holds the line of this plan. If holds_line finds it there, nothing is written;
// otherwise the folder is emptied and filled again, older backups first.
void generate(const plan& p, const fs::path& dir)
{
    if (ruvex::bench::holds_line(dir, plan_file, p.text()))
        return;
    // Removes everything in the folder, so no backup of another plan stays behind to be scanned
    // along with the new ones. The plan file goes with it.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::printf("generating %s", p.text().c_str());
    // Brings the message out before the long wait even where the output goes to a pipe or a file.
    std::fflush(stdout);
    // the older backups first: a second later the newer ones have later creation times
    write_in_parallel(p, dir, 0, p.backups - p.robots);
    // A little over a second, so that times kept in whole seconds still differ between the two
    // batches.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    write_in_parallel(p, dir, p.backups - p.robots, p.backups);
    // Written last, after both batches are complete: a generation that breaks off leaves a folder
    // without a plan file.
    std::ofstream(dir / plan_file) << p.text();
}

// Uses the core's own rule for what a program module is, so the floors read the modules the core
// would pick. Takes the path within the backup, without a leading "./".
bool progmod(const std::string& member)
{
    return ABB_backup::is_program_module(member);
}

// Floor of reading: the members the core needs, inflated and dropped.
std::size_t read_zip(const fs::path& file, bool modules)
{
    int err = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_RDONLY, &err);
    if (!za)
        throw std::runtime_error(file.string() + ": cannot open");
    std::size_t bytes = 0;
    std::vector<char> buf(1 << 16);
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const std::string name = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
        // system.xml is read in any case, the program modules on request. Other entries are passed
        // over without being inflated.
        if (name != "system.xml" && !(modules && progmod(name)))
            continue;
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        // zip_fread gives 0 at the end of the member and a negative number on an error; both end
        // the loop.
        for (zip_int64_t got; (got = zip_fread(f, buf.data(), buf.size())) > 0;)
            bytes += static_cast<std::size_t>(got);
        zip_fclose(f);
    }
    zip_close(za);
    return bytes;
}

std::size_t read_tar(const fs::path& file, bool modules)
{
    archive* a = archive_read_new();
    // The tar format alone is enabled and no decompression filter, so this reads plain
    // uncompressed archives.
    archive_read_support_format_tar(a);
    if (archive_read_open_filename(a, file.c_str(), 1 << 16) != ARCHIVE_OK)
        throw std::runtime_error(file.string() + ": cannot open");
    std::size_t bytes = 0;
    std::vector<char> buf(1 << 16);
    archive_entry* e = nullptr;
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
        const std::string name = archive_entry_pathname(e);
        // Member names in these archives start with "./", which is taken off before the module
        // check. The length is tested first because substr(2) throws on a name of one character.
        if (name == "./system.xml" || (modules && name.size() > 2 && progmod(name.substr(2)))) {
            for (la_ssize_t got; (got = archive_read_data(a, buf.data(), buf.size())) > 0;)
                bytes += static_cast<std::size_t>(got);
        } else {
            archive_read_data_skip(a);
        }
    }
    archive_read_free(a);
    return bytes;
}

std::size_t read_folder(const fs::path& dir, bool modules)
{
    std::size_t bytes = 0;
    std::vector<char> buf(1 << 16);
    auto read = [&](const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        // The last block of a file is usually short: read() then reports failure although bytes
        // arrived, so gcount() decides. A file of 100,000 bytes counts 65,536, then 34,464, and
        // the next read delivers nothing and ends the loop.
        while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0)
            bytes += static_cast<std::size_t>(in.gcount());
    };
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        // Relative to the backup and with forward slashes, the form in which zip members are named
        // and progmod expects them.
        const std::string rel = fs::relative(e.path(), dir).generic_string();
        if (e.is_regular_file() && (rel == "system.xml" || (modules && progmod(rel))))
            read(e.path());
    }
    return bytes;
}

// Picks the reader by the container the listing reports; anything but zip and tar is read as a
// folder. The byte count lets callers hand the result to DoNotOptimize, so the reading is not
// optimised away.
std::size_t read_backup(const fs::path& folder, const rekord_backupu& b, bool modules)
{
    const fs::path path = folder / b.entry_name;
    if (b.container == "zip")
        return read_zip(path, modules);
    if (b.container == "tar")
        return read_tar(path, modules);
    return read_folder(path, modules);
}

// The floor of the comparison: each backup of a pair unpacked into a folder
// (a folder backup is one already) as a user would before a diff -r.
void write_member(const fs::path& dest, const std::string& name, const char* data, std::size_t size)
{
    const fs::path file = dest / name;
    // Archives need not list a folder before its files, so the parents are created for each
    // member; folders that exist already are left as they are.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(data, static_cast<std::streamsize>(size));
}

void unpack_zip(const fs::path& file, const fs::path& dest)
{
    int err = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_RDONLY, &err);
    if (!za)
        throw std::runtime_error(file.string() + ": cannot open");
    std::vector<char> buf;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        const std::string name = st.name;
        // A name ending in a slash is a directory entry. It has no content, and write_member
        // creates the folders that files need.
        if (name.ends_with('/'))
            continue;
        // Sized to the unpacked length, so one zip_fread call takes the whole member. The buffer
        // is reused between members and grows to the largest one.
        buf.resize(static_cast<std::size_t>(st.size));
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        zip_fread(f, buf.data(), st.size);
        zip_fclose(f);
        write_member(dest, name, buf.data(), buf.size());
    }
    zip_close(za);
}

void unpack_tar(const fs::path& file, const fs::path& dest)
{
    archive* a = archive_read_new();
    archive_read_support_format_tar(a);
    if (archive_read_open_filename(a, file.c_str(), 1 << 16) != ARCHIVE_OK)
        throw std::runtime_error(file.string() + ": cannot open");
    std::vector<char> buf;
    archive_entry* e = nullptr;
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
        // Directories and other special entries are passed over; the next header call skips
        // whatever data they have.
        if (archive_entry_filetype(e) != AE_IFREG)
            continue;
        buf.resize(static_cast<std::size_t>(archive_entry_size(e)));
        archive_read_data(a, buf.data(), buf.size());
        write_member(dest, archive_entry_pathname(e), buf.data(), buf.size());
    }
    archive_read_free(a);
}

// The folder a diff -r reads for one backup: unpacked below `scratch`, or the backup itself.
fs::path unpacked(const fs::path& folder, const rekord_backupu& b, const fs::path& scratch)
{
    const fs::path path = folder / b.entry_name;
    if (b.container == "folder")
        return path;
    fs::create_directories(scratch);
    if (b.container == "zip")
        unpack_zip(path, scratch);
    else
        unpack_tar(path, scratch);
    return scratch;
}

// For the command line given to std::system: the quotes keep the shell from splitting a path at
// its blanks.
std::string quoted(const fs::path& p)
{
    return "'" + p.string() + "'";
}

// Floor of writing: one sheet of plain number and text cells. With
// `spot_comments` the library's own floor of the spot list: the cells streamed
// row by row with the list's three comments a row (name, value text and
// instruction, the last two in 800 x 20 boxes) of the lengths the line writes.
void write_plain_workbook(const fs::path& file, std::size_t cells, int columns, bool spot_comments = false)
{
    lxw_workbook_options options{};
    // With constant_memory the library writes a row out as soon as the next one begins, so cells
    // must come in row order, as the loop below delivers them. Without it the whole sheet stays in
    // memory until the workbook is closed.
    options.constant_memory = spot_comments ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(file.c_str(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    lxw_comment_options box{};
    box.width = 800;
    box.height = 20;
    const std::string value = "[[2749.04,-525.98,1126],[0.0120,-0.7071,0.7070,-0.0107],[0,0,0,0],"
                              "[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]]";
    const std::string instruction = "SpotL pSpot117_A,vmax,gun1,spt117_A,tool1\\WObj:=wobj1;";
    for (std::size_t i = 0; i < cells; ++i) {
        // Cells are numbered row by row: with 10 columns, cell 23 lands in row 2, column 3,
        // counted from 0. Odd columns get a number and even ones a text. `columns` must not be 0,
        // and the comment in column 8 needs at least 9 columns.
        const auto row = static_cast<lxw_row_t>(i / columns);
        const auto col = static_cast<lxw_col_t>(i % columns);
        if (col % 2)
            worksheet_write_number(ws, row, col, static_cast<double>(i), nullptr);
        else
            worksheet_write_string(ws, row, col, "Station12", nullptr);
        if (spot_comments && col == 0)
            worksheet_write_comment(ws, row, 0, "spt117_A");
        if (spot_comments && col == 2)
            worksheet_write_comment_opt(ws, row, 2, value.c_str(), &box);
        if (spot_comments && col == 8)
            worksheet_write_comment_opt(ws, row, 8, instruction.c_str(), &box);
    }
    // Closing is what assembles the file and frees the workbook, so a target that cannot be
    // written shows up here.
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw std::runtime_error(file.string() + ": cannot write the plain workbook");
}

// The library's floor of the changes workbook: as many rows of plain cells,
// streamed, a new sheet where one is full.
void write_streamed_rows(const fs::path& file, std::size_t rows, int columns)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(file.c_str(), &options);
    lxw_worksheet* ws = nullptr;
    lxw_row_t row = 0;
    for (std::size_t i = 0; i < rows; ++i, ++row) {
        // True for the first row and again after LXW_ROW_MAX rows (1,048,576): i = 1,048,576 opens
        // Sheet2 and starts again at row 0. The loop advances `i` and `row` together, so `i` keeps
        // the total while `row` counts within the sheet.
        if (!ws || row == LXW_ROW_MAX) {
            ws = workbook_add_worksheet(wb, ("Sheet" + std::to_string(i / LXW_ROW_MAX + 1)).c_str());
            row = 0;
        }
        for (lxw_col_t col = 0; col < static_cast<lxw_col_t>(columns); ++col)
            if (col % 2)
                worksheet_write_number(ws, row, col, static_cast<double>(i), nullptr);
            else
                worksheet_write_string(ws, row, col, "Station12", nullptr);
    }
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw std::runtime_error(file.string() + ": cannot write the plain workbook");
}

// Results by benchmark name, filled through `timed`, read by later floors for their cell counts
// and by the tables at the end of run. References into a std::map survive later insertions, so run
// can hold several while it looks up more. Looking up a name that was filtered out adds a default
// entry.
std::map<std::string, ruvex::bench::figure> figures;

void timed(benchmark::State& state, const std::string& name, const std::function<std::size_t()>& work)
{
    ruvex::bench::timed(state, figures[name], work);
}

} // namespace

// Runs in a fixed order: read the arguments, generate or reuse the line, list it once, register
// the benchmarks, run them, print the tables and remove the folders. The benchmark lambdas capture
// locals of this function by reference, so they have to run before it returns.
int run(int argc, char** argv)
{
    plan p;
    const ruvex::bench::line_arguments args =
        ruvex::bench::read_line_arguments(argc, argv, p,
                                          {{"--backups", &plan::backups},
                                           {"--robots", &plan::robots},
                                           {"--modules", &plan::modules},
                                           {"--lines", &plan::lines},
                                           {"--robtargets", &plan::robtargets},
                                           {"--spots", &plan::spots},
                                           {"--collisions", &plan::collisions}},
                                          {{"--rewritten", &plan::rewritten}, {"--reindented", &plan::reindented}});
    if (args.help) {
        std::fputs(usage, stdout);
        return 0;
    }
    // Has to come before the plan is used: make_backup_plan picks the new seed by `rewritten`
    // alone.
    p.rewritten = p.rewritten || p.reindented;
    const std::string& folder = args.folder;
    const bool keep = args.keep;
    // A copy, because `args` is const and benchmark::Initialize edits the argument list in place.
    std::vector<char*> rest = args.benchmark_flags;
    // Guards the arithmetic of the generation: index % robots needs a robot, and backups - robots,
    // the start of the newer batch, must not be negative.
    if (p.robots < 1 || p.backups < p.robots)
        throw std::runtime_error("need at least one robot and at least one backup per robot");
    const bool temporary = folder.empty();
    // The random number keeps temporary runs apart. A given folder is made absolute, so its path
    // stays valid whatever the current directory becomes.
    const fs::path base = temporary
                              ? fs::temp_directory_path() / ("ruvex-line-" + std::to_string(std::random_device{}()))
                              : fs::absolute(folder);
    // A subfolder in a temporary run, so the work folder lies beside the line and its workbooks
    // are not scanned as part of it.
    const fs::path line = temporary ? base / "line" : base;
    // a folder of this run's own, so runs over one kept line do not meet
    const fs::path work =
        (temporary ? base : fs::temp_directory_path()) / ("ruvex-line-work-" + std::to_string(getpid()));
    generate(p, line);
    ruvex::bench::enter_workdir(work, RUVEX_DATA_DIR);
    const std::string dir = line.string();

    // each figure is one run over the whole line, in a child process of its own
    auto once = [](const char* name, auto fn) {
        // The time shown is the one reported through `timed`, not the library's own clock, hence
        // manual time. One iteration, as the work covers the whole line.
        benchmark::RegisterBenchmark(name, fn)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
    };
    // the listing the reports work from, taken once here
    const std::vector<rekord_backupu> all = ABB_backups(dir)._lista_backupow;
    std::vector<rekord_backupu> newest;
    // A set, so an option found on many robots counts once.
    std::set<std::string> options;
    for (const rekord_backupu& b : all)
        if (b.newest) {
            newest.push_back(b);
            options.insert(b.software_options.begin(), b.software_options.end());
            options.insert(b.hardware_options.begin(), b.hardware_options.end());
        }
    // Each robot has 8 cells plus one per distinct option found on any newest backup: 10 options
    // and 150 robots make 150 * 18 = 2,700 cells. The robot information floor writes that many.
    const std::size_t info_cells = newest.size() * (8 + options.size());
    std::vector<optional_text> robots;
    for (const rekord_backupu& b : newest)
        robots.push_back(b.nazwa_robota);
    // The reading share of the collision and spot floors: system.xml and the program modules of
    // the newest backups. Older ones are left out, as those reports cover `newest` alone.
    auto read_newest = [&] {
        for (const rekord_backupu& b : newest)
            benchmark::DoNotOptimize(read_backup(line, b, true));
    };

    once("scan",
         [&](benchmark::State& s) { timed(s, "scan", [&] { return ABB_backups(dir)._lista_backupow.size(); }); });
    // Covers all backups, as the scan does, but reads just system.xml from each.
    once("scan_floor", [&](benchmark::State& s) {
        timed(s, "scan_floor", [&] {
            for (const rekord_backupu& b : all)
                benchmark::DoNotOptimize(read_backup(line, b, false));
            return std::size_t{0};
        });
    });
    // Works from the listing taken above, so the time holds the report without a scan; its floor
    // accordingly writes cells and reads no backup.
    once("robot_info", [&](benchmark::State& s) {
        timed(s, "robot_info", [&] {
            ABB_RobotInfo_Excel((work / "info.xlsx").string(), newest, [](const fs::path&) {});
            return std::size_t{0};
        });
    });
    once("robot_info_floor", [&](benchmark::State& s) {
        timed(s, "robot_info_floor", [&] {
            write_plain_workbook(work / "info_floor.xlsx", info_cells, 20);
            return std::size_t{0};
        });
    });
    // the scans alone, to tell them from the workbooks; they also count the
    // cells of the floors
    once("collision_records", [&](benchmark::State& s) {
        timed(s, "collision_records", [&] {
            const std::vector<rekord_antykolizji> records =
                ABB_backups(dir).lista_antykolizji_dla_wybranych_robotow(newest);
            // list sheet: 12 cells a record; matrix: a band per zone as high as the
            // most records one robot has there, four cells per robot and band row
            std::map<int, std::map<std::string, int>> per_zone;
            for (const rekord_antykolizji& r : records)
                ++per_zone[r.zone][r.nazwa_robota.value_or("")];
            // Adds up the band heights. If zone 5 has 2 records of one robot and 3 of another, and
            // zone 6 has 1 of the first, the bands are 3 + 1 = 4 rows high; with two robots the
            // result is 6 * 12 + (4 + 2) * 4 * 2 = 120 cells. A zone enters the map with its first
            // record, so max_element never meets an empty range.
            std::size_t band_rows = 0;
            for (const auto& [zone, counts] : per_zone)
                band_rows += std::max_element(counts.begin(), counts.end(), [](auto& x, auto& y) {
                                 return x.second < y.second;
                             })->second;
            return records.size() * 12 + (band_rows + 2) * 4 * newest.size();
        });
    });
    once("spot_records", [&](benchmark::State& s) {
        timed(s, "spot_records", [&] {
            std::size_t rows = 0;
            for (const rekord_backupu& b : newest)
                rows += ABB_backup(dir + "/" + b.entry_name, b.container).lista_spotow_w_robocie().size();
            // The figure's count is cells, not spots: 10 for each spot found. Both spot floors
            // write that number, so this one is registered before them.
            return rows * 10;
        });
    });
    // Lists the folder again inside the timed work, so the time covers scan, module reading and
    // workbook together.
    once("collisions", [&](benchmark::State& s) {
        timed(s, "collisions", [&] {
            ABB_Anticollision_Excel(ABB_backups(dir).lista_antykolizji_dla_wybranych_robotow(newest),
                                    (work / "coll.xlsx").string(), robots, [](const fs::path&) {});
            return std::size_t{0};
        });
    });
    once("collisions_floor", [&](benchmark::State& s) {
        timed(s, "collisions_floor", [&] {
            read_newest();
            write_plain_workbook(work / "coll_floor.xlsx", figures["collision_records"].count, 12);
            return std::size_t{0};
        });
    });
    // The audit beside the collision workbook: the whole command over the same
    // scan, then the analysis alone (followed and flat), on programs read here beforehand, against a
    // plain sheet of as many cells as the collision list sheet has.
    const std::vector<audit_backup> audit_input = [&] {
        ABB_backups scan(dir);
        return audit_backups_of(scan, newest);
    }();
    // Zone records over all audited programs; times 12 they give the cells that the analysis is
    // set against.
    std::size_t audit_records = 0;
    for (const audit_backup& b : audit_input)
        audit_records += b.program.zones.size();
    once("zone_audit", [&](benchmark::State& s) {
        timed(s, "zone_audit", [&] {
            ABB_backups scan(dir);
            // Constructing the report does the work; the object is kept just long enough to return
            // its number of findings.
            const ABB_ZoneAudit_Excel report(audit_backups_of(scan, newest), (work / "audit.xlsx").string(),
                                             [](const fs::path&) {});
            return report._audit.findings.size();
        });
    });
    once("zone_audit_analysis", [&](benchmark::State& s) {
        timed(s, "zone_audit_analysis", [&] { return audit_zones(audit_input).order.size(); });
    });
    once("zone_audit_analysis_flat", [&](benchmark::State& s) {
        timed(s, "zone_audit_analysis_flat", [&] { return audit_zones(audit_input, {.flat = true}).order.size(); });
    });
    once("collision_list_cells", [&](benchmark::State& s) {
        timed(s, "collision_list_cells", [&] {
            write_plain_workbook(work / "list_cells.xlsx", audit_records * 12, 12);
            return std::size_t{0};
        });
    });
    // The comparison of each newest backup with its previous one, beside the
    // module scan of both backups of every pair (every line read and classified).
    const std::vector<backup_pair> pairs = pairs_with_previous(all, newest);
    std::size_t compared_pairs = 0;
    for (const backup_pair& pair : pairs)
        compared_pairs += pair.older.has_value();
    auto open = [&](const rekord_backupu& b) { return ABB_backup(dir + "/" + b.entry_name, b.container); };
    once("changes", [&](benchmark::State& s) {
        timed(s, "changes", [&] {
            ABB_Changes_Excel(dir, (work / "changes.xlsx").string(), pairs, default_tolerance_mm,
                              [](const fs::path&) {});
            return std::size_t{0};
        });
    });
    // Compares without writing a workbook. The changes of all six lists are added up, and
    // changes_cells writes one row for each, so this figure has to run first.
    once("changes_comparison", [&](benchmark::State& s) {
        timed(s, "changes_comparison", [&] {
            std::size_t changes = 0;
            for (const backup_pair& pair : pairs)
                if (pair.older) {
                    const backup_changes c = compare_backups(open(*pair.older), open(pair.newer));
                    changes += c.system.size() + c.modules.size() + c.lines.size() + c.points.size() + c.spots.size() +
                               c.zones.size();
                }
            return changes;
        });
    });
    once("changes_floor", [&](benchmark::State& s) {
        timed(s, "changes_floor", [&] {
            std::size_t lines = 0;
            std::vector<std::string> passed_over;
            // The visitor does nothing but count, which leaves the cost of reading and
            // classifying. Both backups of a pair go through it, so the count covers older and
            // newer lines.
            const view_visitor count = [&](const record_header&, const keyed_view&, std::string_view) { ++lines; };
            for (const backup_pair& pair : pairs)
                if (pair.older)
                    for (const rekord_backupu* b : {&*pair.older, &pair.newer})
                        scan_modules(open(*b), passed_over, all_kinds, count);
            return lines;
        });
    });
    once("changes_cells", [&](benchmark::State& s) {
        timed(s, "changes_cells", [&] {
            // a row per change, eight cells a row as the lines sheet has
            write_streamed_rows(work / "changes_cells.xlsx", figures["changes_comparison"].count, 8);
            return std::size_t{0};
        });
    });
    // What a user without the tool does: unpack both backups of each pair and diff -r them.
    once("changes_diff", [&](benchmark::State& s) {
        timed(s, "changes_diff", [&] {
            std::size_t differing = 0;
            const fs::path scratch = work / "unpacked";
            for (const backup_pair& pair : pairs)
                if (pair.older) {
                    const fs::path a = unpacked(line, *pair.older, scratch / "older");
                    const fs::path b = unpacked(line, pair.newer, scratch / "newer");
                    const int status = std::system(("diff -r " + quoted(a) + " " + quoted(b) + " >/dev/null").c_str());
                    // diff exits with 0 for equal folders, 1 for differing ones and 2 on trouble;
                    // just the 1 is counted. std::system returns a wait status, so the exit code
                    // has to be taken out of it.
                    differing += WIFEXITED(status) && WEXITSTATUS(status) == 1;
                    // Cleared after each pair: the disk holds at most one unpacked pair, and no
                    // file of one robot turns up in the comparison of the next. If nothing was
                    // unpacked there is nothing to remove.
                    fs::remove_all(scratch);
                }
            return differing;
        });
    });
    once("spots", [&](benchmark::State& s) {
        timed(s, "spots", [&] {
            ABB_SpotInfo_Excel(dir, (work / "spots.xlsx").string(), newest, [](const fs::path&) {});
            return std::size_t{0};
        });
    });
    once("spots_floor", [&](benchmark::State& s) {
        timed(s, "spots_floor", [&] {
            read_newest();
            write_plain_workbook(work / "spots_floor.xlsx", figures["spot_records"].count, 10);
            return std::size_t{0};
        });
    });
    // The same cells as spots_floor, but streamed and with the three comments a row, for a
    // comparison with the library doing similar work.
    once("spots_library_floor", [&](benchmark::State& s) {
        timed(s, "spots_library_floor", [&] {
            read_newest();
            write_plain_workbook(work / "spots_library_floor.xlsx", figures["spot_records"].count, 10, true);
            return std::size_t{0};
        });
    });

    // Initialize takes the flags it knows out of the list and lowers the count, so it needs a
    // variable of its own.
    int bargc = static_cast<int>(rest.size());
    benchmark::Initialize(&bargc, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%s", p.text().c_str());
    std::printf("%zu backups, %zu newest; cells: robot info %zu, collisions %zu, spots %zu\n", all.size(),
                newest.size(), info_cells, figures["collision_records"].count, figures["spot_records"].count);
    std::printf("%-12s %10s %10s %8s %7s %9s %9s\n", "figure", "ms", "floor ms", "ratio", "target", "peak MB",
                "floor MB");
    // The targets are printed beside the ratios and not enforced: a missed one does not change the
    // exit code.
    const struct {
        const char* name;
        double target;
    } rows[] = {{"scan", 1.5}, {"robot_info", 2}, {"collisions", 2}, {"spots", 2}};
    for (const auto& r : rows) {
        const ruvex::bench::figure& f = figures[r.name];
        // Found by name, so a row added to the table needs a benchmark registered as its name plus
        // "_floor".
        const ruvex::bench::figure& floor = figures[std::string(r.name) + "_floor"];
        // Seconds are shown as milliseconds. A ratio of 0.00 means that the floor has no time, for
        // instance because a filter left it out; 300 ms over a floor of 200 ms shows as 1.50.
        std::printf("%-12s %10.1f %10.1f %8.2f %6.1fx %9ld %9ld\n", r.name, f.seconds * 1e3, floor.seconds * 1e3,
                    floor.seconds > 0 ? f.seconds / floor.seconds : 0.0, r.target, f.peak_mb, floor.peak_mb);
    }
    {
        const ruvex::bench::figure& f = figures["spots"];
        const ruvex::bench::figure& floor = figures["spots_library_floor"];
        std::printf("%-12s %10.1f %10.1f %8.2f %6.1fx %9ld %9ld  (floor: the library's, cells and comments)\n", "spots",
                    f.seconds * 1e3, floor.seconds * 1e3, floor.seconds > 0 ? f.seconds / floor.seconds : 0.0, 2.0,
                    f.peak_mb, floor.peak_mb);
    }
    for (const char* name : {"collision_records", "spot_records"})
        std::printf("%-18s %10.1f ms, peak MB %ld\n", name, figures[name].seconds * 1e3, figures[name].peak_mb);
    std::printf("zone audit: %zu records, %zu order steps, %zu findings\n", audit_records,
                figures["zone_audit_analysis"].count, figures["zone_audit"].count);
    // The audit is set against the collision workbook rather than a floor, as both list the folder
    // and read the same newest backups.
    std::printf("zone_audit %10.1f ms beside collisions %.1f ms (ratio %.2f), peak MB %ld beside %ld\n",
                figures["zone_audit"].seconds * 1e3, figures["collisions"].seconds * 1e3,
                figures["collisions"].seconds > 0 ? figures["zone_audit"].seconds / figures["collisions"].seconds : 0.0,
                figures["zone_audit"].peak_mb, figures["collisions"].peak_mb);
    std::printf("audit analysis %6.1f ms beside %zu plain cells of the list sheet %.1f ms, target: no more\n",
                figures["zone_audit_analysis"].seconds * 1e3, audit_records * 12,
                figures["collision_list_cells"].seconds * 1e3);
    // The comparison and its floor return different counts: changes found here, module lines
    // visited there. The next line prints both.
    const ruvex::bench::figure& changes = figures["changes_comparison"];
    const ruvex::bench::figure& changes_floor = figures["changes_floor"];
    std::printf("changes: %zu pairs, %zu changes found over %zu module lines\n", compared_pairs, changes.count,
                changes_floor.count);
    std::printf("comparison %10.1f ms beside the module scan of both backups %.1f ms (ratio %.2f, target 2.0x), "
                "peak MB %ld beside %ld\n",
                changes.seconds * 1e3, changes_floor.seconds * 1e3,
                changes_floor.seconds > 0 ? changes.seconds / changes_floor.seconds : 0.0, changes.peak_mb,
                changes_floor.peak_mb);
    // From here on the whole changes workbook is measured, first against unpacking and diff, then
    // against the plain rows of changes_cells.
    const ruvex::bench::figure& workbook = figures["changes"];
    const ruvex::bench::figure& diff = figures["changes_diff"];
    std::printf("changes workbook %6.1f ms beside unpacking both backups of each pair and diff -r %.1f ms "
                "(ratio %.2f, target 3.0x), peak MB %ld beside %ld (target under 300, flat in the pairs)\n",
                workbook.seconds * 1e3, diff.seconds * 1e3, diff.seconds > 0 ? workbook.seconds / diff.seconds : 0.0,
                workbook.peak_mb, diff.peak_mb);
    std::printf("changes workbook beside the library's own streaming of as many rows of plain cells %.1f ms "
                "(ratio %.2f)\n",
                figures["changes_cells"].seconds * 1e3,
                figures["changes_cells"].seconds > 0 ? workbook.seconds / figures["changes_cells"].seconds : 0.0);
    std::printf("peak memory of this process (the listing): %ld MB\n", ruvex::bench::peak_mb());

    // Leaves the folders of this run before they are deleted, so the current directory is not one
    // of them.
    fs::current_path(fs::temp_directory_path());
    // In a temporary run `base` holds both the line and the work folder, so one call clears both.
    // With --keep or a given folder just the work folder goes and the line stays for reuse.
    if (temporary && !keep)
        fs::remove_all(base);
    else
        fs::remove_all(work);
    return 0;
}

// Errors thrown in run, such as a plan with too few backups, end as one message on stderr and exit
// code 1.
int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_line: %s\n", e.what());
        return 1;
    }
}
