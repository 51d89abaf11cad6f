// The report commands the window and the batch command share: what they tell
// of their progress, and a stop on request that writes nothing.

#include "report_fixture.h"

#include "backup/abb_backups.h"
#include "reports/report_command.h"
#include "reports/report_workbook.h"

namespace ruvex::test {
namespace {

namespace fs = std::filesystem;

struct CommandCase {
    const char* name;
    report_command write;
};

// The reports that read the backups' programs (robot info reads nothing more).
const CommandCase commands[] = {
    {"collisions", write_collision_zones},
    {"spots", write_spot_list},
    {"audit", write_zone_audit},
    {"changes", write_changes},
    // the plan from the working directory, which the fixture writes
    {"plan", [](const report_request& r) { return write_spot_plan(r, {"plan.csv"}); }},
};

class ReportCommandCore : public ReportTest {
protected:
    ReportCommandCore()
    {
        // every report's texts, sheet names included (written over the fixture's
        // own: mingw's copy_file fails to overwrite)
        write_file(workdir.path() / "language.xml", read_file(data_dir() / "language.xml"));
        write_file(workdir.path() / "plan.csv", "id;x;y;z;robot\n117;2749,04;-525,98;1126;ZA0712_05R01\n"
                                                "118;0;0;0;ZA0712_05R02\n119;x;0;0\n");
        for (const char* name : {"R1.zip", "R2.tar", "R3.zip", "R4.zip"}) {
            SystemDesc desc;
            desc.robot = std::string("ZA0712_05R0") + name[1];
            make_backup(line.path(), name, name[3] == 't' ? Kind::tar : Kind::zip, desc,
                        {{"Station.mod", station_module}});
        }
    }
    TempDir line;
};

TEST_F(ReportCommandCore, EachReportTellsEveryBackupInOrderAndACancelWritesNothing)
{
    const ABB_backups scan(line.str());
    ASSERT_EQ(scan._lista_backupow.size(), 4u);
    std::vector<std::string> names;
    for (const rekord_backupu& b : scan._lista_backupow)
        names.push_back(b.entry_name);

    for (const CommandCase& c : commands) {
        SCOPED_TRACE(c.name);
        fs::remove(target());
        opened.clear();
        std::vector<std::string> told;
        const auto tell = [&](std::size_t index, std::size_t count, const std::string& entry) {
            EXPECT_EQ(index, told.size());
            EXPECT_EQ(count, 4u);
            told.push_back(entry);
        };
        c.write({scan, scan._lista_backupow, target(), opener, {}, {tell, {}}});
        EXPECT_EQ(told, names);
        EXPECT_TRUE(is_workbook(target()));

        // a stop asked for while the third backup is told: the old workbook stays, nothing else is left
        write_file(target(), "the old workbook");
        told.clear();
        opened.clear();
        const auto stop_at_third = [&] { return told.size() == 3; };
        EXPECT_THROW(c.write({scan, scan._lista_backupow, target(), opener, {}, {tell, stop_at_third}}),
                     work_cancelled);
        EXPECT_EQ(told.size(), 3u);
        EXPECT_EQ(read_file(target()), "the old workbook");
        EXPECT_EQ(file_names(out.path()), std::vector<std::string>{"report.xlsx"});
        EXPECT_TRUE(opened.empty());
    }
}

// The console's Ctrl+C on Windows asks for the stop while the library closes
// the workbook, which cannot be interrupted: it is honoured after the close.
TEST_F(ReportCommandCore, AStopAskedForWhileTheWorkbookIsWrittenKeepsTheOldOne)
{
    const ABB_backups scan(line.str());
    std::vector<CommandCase> all(std::begin(commands), std::end(commands));
    all.push_back({"robot-info", write_robot_info});
    for (const CommandCase& c : all) {
        SCOPED_TRACE(c.name);
        write_file(target(), "the old workbook");
        opened.clear();
        std::size_t told = 0;
        std::size_t asked = 0;
        // every backup read goes on; only the asks after them say stop
        const auto count = [&](std::size_t, std::size_t, const std::string&) { ++told; };
        const auto after_the_backups = [&] { return ++asked > told; };
        EXPECT_THROW(c.write({scan, scan._lista_backupow, target(), opener, {}, {count, after_the_backups}}),
                     work_cancelled);
        EXPECT_EQ(told, c.write == write_robot_info ? 0u : 4u);
        EXPECT_EQ(read_file(target()), "the old workbook");
        EXPECT_EQ(file_names(out.path()), std::vector<std::string>{"report.xlsx"});
        EXPECT_TRUE(opened.empty());
    }
}

// Trailing comments as real modules have them name no zone in any report:
// "! old: \Coll_B:=43" once added a phantom zone 43 with two false audit
// warnings, and "... 43 removed" failed every report of the line.
TEST(ReportCommands, TrailingCommentsNameNoZone)
{
    ScopedWorkdir workdir;
    TempDir line;
    TempDir out;
    auto robot = [&](const std::string& name, const std::string& request_end, const std::string& clearance_end) {
        SystemDesc desc;
        desc.robot = "ZA0712_05" + name;
        make_backup(line.path(), name + ".zip", Kind::zip, desc,
                    {{"Station.mod", "MODULE Station(NOSTEPIN)\r\n  PROC pWeld()\r\n"
                                     "    MoveL_CollReq 41,p1,v100,fine,tGun1;" +
                                         request_end + "\r\n    MoveL_CollClr 41,p1,v100,fine,tGun1;" + clearance_end +
                                         "\r\n  ENDPROC\r\nENDMODULE\r\n"}});
    };
    robot("R01", " ! old: \\Coll_B:=43", "");
    robot("R02", "", "  ! old: \\Coll_B:=43 removed");
    const ABB_backups scan(line.str());
    const auto collected = scan.collisions_of_selected_robots(scan._lista_backupow);
    std::vector<std::string> records;
    for (const rekord_antykolizji& r : collected.records)
        records.push_back(r.module + " " + r.procedure + " " + std::to_string(r.line) + " " + r.kind + " " +
                          std::to_string(r.zone));
    EXPECT_EQ(records, (std::vector<std::string>{"Station pWeld 3 req 41", "Station pWeld 4 clr 41",
                                                 "Station pWeld 3 req 41", "Station pWeld 4 clr 41"}));

    const report_opener none = [](const std::filesystem::path&) {};
    const std::string list = (out / "collisions.xlsx").string();
    EXPECT_NO_THROW(write_collision_zones({scan, scan._lista_backupow, list, none}));
    EXPECT_TRUE(is_workbook(list));
    const report_outcome audit = write_zone_audit({scan, scan._lista_backupow, (out / "audit.xlsx").string(), none});
    EXPECT_EQ(audit.summary, "0 errors, 0 warnings");
}

TEST_F(ReportCommandCore, SpotPlanCountsWhatItFoundAndNeverWritesOverThePlan)
{
    const ABB_backups scan(line.str());
    std::vector<rekord_backupu> first;
    for (const rekord_backupu& b : scan._lista_backupow)
        if (b.entry_name == "R1.zip")
            first.push_back(b);
    const fs::path plan = workdir.path() / "plan.csv";
    spot_plan_options options;
    options.plan = plan;
    const report_outcome outcome = write_spot_plan({scan, first, target(), opener, {}, {}}, options);
    EXPECT_EQ(outcome.summary, "1 missing, 0 welded twice, 0 moved, 0 on another robot, 0 extra, 1 bad plan row");
    EXPECT_TRUE(outcome.found_errors);
    EXPECT_EQ(outcome.counts, (std::vector<std::size_t>{1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(outcome.notes, std::vector<std::string>{platform::path_to_utf8(plan) + ":4: X \"x\" is not a number"});
    EXPECT_TRUE(is_workbook(target()));

    // every backup: spot 117 welded four times, three of them not by the robot planned
    const report_outcome all = write_spot_plan({scan, scan._lista_backupow, target(), opener, {}, {}}, options);
    EXPECT_EQ(all.counts, (std::vector<std::size_t>{1, 1, 0, 3, 0, 1}));

    // the plan as the workbook's path, even spelt otherwise: refused before anything is read
    const std::string bytes = read_file(plan);
    std::size_t told = 0;
    const backup_progress count{[&](std::size_t, std::size_t, const std::string&) { ++told; }, {}};
    for (const fs::path& as_target : {plan, workdir.path() / "." / "plan.csv"}) {
        EXPECT_THROW(write_spot_plan({scan, first, platform::path_to_utf8(as_target), opener, {}, count}, options),
                     Error);
        EXPECT_EQ(read_file(plan), bytes);
    }
    // a plan that cannot be read ends the report before the backups are read
    write_file(plan, "nothing;useful\n1;2\n");
    EXPECT_THROW(write_spot_plan({scan, first, target("other.xlsx"), opener, {}, count}, options), Error);
    EXPECT_EQ(told, 0u);
    EXPECT_FALSE(fs::exists(target("other.xlsx")));
}

} // namespace
} // namespace ruvex::test
