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
};

class ReportCommandCore : public ReportTest {
protected:
    ReportCommandCore()
    {
        // every report's texts, sheet names included
        fs::copy_file(data_dir() / "language.xml", workdir.path() / "language.xml",
                      fs::copy_options::overwrite_existing);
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

} // namespace
} // namespace ruvex::test
