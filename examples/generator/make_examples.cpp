// Writes the sample line of examples/: six backups of four robots in the
// three container kinds, and the weld-spot plan of the line in
// plan/weld-spots.csv. Run: make_examples FOLDER
//
// The newest flag comes from the files' creation times, so the two older
// backups are written first and the rest a second later.

#include "sample_line.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace {

using namespace ruvex::sample;

const std::vector<std::string> software_608 = {"709-1 DeviceNet Master/Slave",
                                               "888-2 PROFINET Controller/Device",
                                               "635-5 Spot Servo",
                                               "613-1 Collision Detection",
                                               "623-1 Multitasking",
                                               "Collision Avoidance"};
// Used when `older` is true. It lacks the PROFINET and multitasking entries of the list above, so
// the two backups of one robot differ in their options as well as in their version.
const std::vector<std::string> software_607 = {"709-1 DeviceNet Master/Slave", "635-5 Spot Servo",
                                               "613-1 Collision Detection", "Collision Avoidance"};
const std::vector<std::string> hardware = {"IRB 6700-200/2.60", "Drive System 120/380", "ServoGun DC-Inverter"};

member module_file(const std::string& file, const module_plan& plan)
{
    return {"RAPID/TASK1/PROGMOD/" + file, rapid_module(plan)};
}

// The files every controller backup carries besides its program modules.
std::vector<member> common_files(const std::string& robot)
{
    // The zone 63 request sits in a .sys member under SYSMOD, outside the PROGMOD folder that
    // module_file() uses, so a collision call exists that belongs to no program module.
    return {
        {"BACKINFO/backinfo.txt", ">>Backup info\r\nSystem: " + robot + "\r\nTask: T_ROB1\r\n"},
        {"SYSPAR/MOC.cfg",
         "MOC:CFG_1.0:6:0::\r\n#\r\nROBOT:\r\n      -name \"ROB_1\" -use_robot_type \"ROB1_6700\"\r\n"},
        {"RAPID/TASK1/SYSMOD/user.sys",
         "MODULE user(SYSMODULE)\r\n    ! a system module is not a program module\r\n"
         "    PROC rService()\r\n        MoveJ_CollReq 63,pService,v200,fine,tool0;\r\n    ENDPROC\r\nENDMODULE\r\n"},
    };
}

// The two program modules of a robot; `index` keeps spots and zones apart.
std::vector<module_plan> modules_of(int index, int revision)
{
    const unsigned seed = static_cast<unsigned>(index * 10 + revision);
    return {{"Station" + std::to_string(index), 90, 9, 5 + revision, 4, index * 100 + 1, index, true, seed},
            {"Service", 40, 4, 2, 2, index * 100 + 51, index + 30, false, seed + 5}};
}

std::vector<member> program(const std::string& robot, int index, int revision)
{
    std::vector<member> m = common_files(robot);
    const std::vector<module_plan> modules = modules_of(index, revision);
    m.push_back(module_file(modules[0].name + ".mod", modules[0]));
    m.push_back(module_file("Service.mod", modules[1]));
    return m;
}

// A number as a Polish or German spreadsheet exports it: a decimal comma.
std::string decimal_comma(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string s = text;
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

// The weld-spot plan of the newest programs, as process planning exports it
// (semicolons, decimal commas), with a few faults for the plan check to find:
// spot 103 planned 3.5 mm away (moved), 201 planned for another robot, 352
// left out (extra), a spot 499 no robot welds (missing), a row whose X is no
// number and a row repeating 101 (bad rows).
std::string weld_spot_plan(const std::vector<std::pair<std::string, int>>& robots)
{
    std::string csv = "Punkt;X;Y;Z;Roboter;Zange\r\n";
    for (const auto& [robot, index] : robots)
        for (const module_plan& module : modules_of(index, 1))
            for (module_spot spot : module_spots(module)) {
                if (spot.id == 352)
                    continue;
                if (spot.id == 103)
                    spot.x += 3.5;
                const std::string planned_robot = spot.id == 201 ? robots.front().first : robot;
                csv += std::to_string(spot.id) + ";" + decimal_comma(spot.x) + ";" + decimal_comma(spot.y) + ";" +
                       decimal_comma(spot.z) + ";" + planned_robot + ";G1\r\n";
            }
    csv += "499;1500,00;-200,00;900,00;" + robots.back().first + ";G1\r\n";
    csv += "498;n/a;-200,00;900,00;" + robots.back().first + ";G1\r\n";
    csv += "101;0,00;0,00;0,00;" + robots.front().first + ";G1\r\n";
    return csv;
}

// Stations differ a little in what they were ordered with, so the option matrix shows gaps.
std::vector<std::string> software_of(int index, bool older)
{
    // Works on a copy, so the edits below leave the shared lists unchanged for the next robot.
    std::vector<std::string> options = older ? software_607 : software_608;
    // Erasing by value does nothing when the entry is absent, as it is in the older list.
    if (index == 2)
        std::erase(options, "623-1 Multitasking");
    if (index == 4)
        options.push_back("608-1 World Zones");
    return options;
}

std::vector<std::string> hardware_of(int index)
{
    std::vector<std::string> options = hardware;
    if (index == 4)
        options.push_back("Track Motion IRBT 6004");
    return options;
}

// The entry name and the kind are independent arguments: write_backup() chooses the format from
// the kind and takes the name as it stands, so the caller must keep the extension in step with it.
backup robot_backup(const std::string& entry, container kind, const std::string& robot, const std::string& serial,
                    bool older, int index)
{
    backup b;
    b.entry = entry;
    b.kind = kind;
    // Filled by position, so the values must follow the member order of system_info; most are
    // strings, and a swap would still compile.
    b.system = {robot,
                serial,
                "C:/Users/Service/Documents/RobotStudio/Systems/" + robot,
                "RobotWare",
                older ? "6.07.01.00" : "6.08.01.00",
                software_of(index, older),
                hardware_of(index)};
    b.members = program(robot, index, older ? 0 : 1);
    return b;
}

// Vendor-encrypted modules are binary; the reports pass over them.
member encrypted_module()
{
    std::string bytes = "\x01\x02RAPIDENC";
    // 73 is odd, so the 256 steps give every byte value exactly once, starting 11, 84, 157. That
    // includes zero, so the content must be handled by its size and not as a C string.
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>((i * 73 + 11) & 0xFF);
    // The count constructor is needed here, since a literal of zeros would be appended as an empty
    // string.
    bytes += std::string(16, '\0');
    return {"RAPID/TASK1/PROGMOD/GunLib.mod", bytes};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_examples FOLDER\n");
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        std::vector<backup> older = {
            robot_backup("ZA0712_05R01_Backup_20240311.tar", container::tar, "ZA0712_05R01", "6700-104411", true, 1),
            robot_backup("ZA0712_06R03_Backup_20240115.zip", container::zip, "ZA0712_06R03", "6700-104398", true, 3),
        };
        // A checkout gives every backup one creation time; the comparison then
        // orders a robot's backups by their members' times, so the older
        // archives carry the dates of their names (06:00 UTC).
        older[0].member_time = 1710136800;
        older[1].member_time = 1705298400;
        std::vector<backup> newer = {
            robot_backup("ZA0712_05R01_Backup_20240605.zip", container::zip, "ZA0712_05R01", "6700-104411", false, 1),
            robot_backup("ZA0712_05R02_Backup_20240605", container::folder, "ZA0712_05R02", "6700-104412", false, 2),
            robot_backup("ZA0712_06R03_Backup_20240605", container::folder, "ZA0712_06R03", "6700-104398", false, 3),
            robot_backup("ZA0712_06R04_Backup_20240605.tar", container::tar, "ZA0712_06R04", "6700-104399", false, 4),
        };
        newer.back().members.push_back(encrypted_module());
        for (const backup& b : older)
            write_backup(dir, b);
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        for (const backup& b : newer)
            write_backup(dir, b);
        std::filesystem::create_directories(dir / "plan");
        std::ofstream plan(dir / "plan" / "weld-spots.csv", std::ios::binary);
        plan << weld_spot_plan({{"ZA0712_05R01", 1}, {"ZA0712_05R02", 2}, {"ZA0712_06R03", 3}, {"ZA0712_06R04", 4}});
        if (!plan.flush())
            throw std::runtime_error("cannot write plan/weld-spots.csv");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_examples: %s\n", e.what());
        return 1;
    }
    return 0;
}
