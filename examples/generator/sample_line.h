#pragma once

// Writes robot controller backups made up from our own text: the sample line
// in examples/ and the large line of the benchmark.

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace ruvex::sample {

enum class container { zip, tar, folder };

struct system_info {
    std::string robot;
    std::string serial;
    std::string path;
    std::string name = "RobotWare";
    std::string version;
    std::vector<std::string> software;
    std::vector<std::string> hardware;
};

// One file of a backup; the name is relative to the backup's root, with "/".
struct member {
    std::string name;
    std::string bytes;
};

struct backup {
    std::string entry; // file or folder name in the line's folder
    container kind = container::zip;
    system_info system;
    std::vector<member> members; // besides system.xml
    // archive members' modification time: 2024-06-05 06:00:00 UTC unless set
    std::time_t member_time = 1717567200;
};

std::string system_xml(const system_info& system);

// Writes the backup below `dir`. Archive members get the backup's fixed
// `member_time`, so the same backup always gives the same bytes.
void write_backup(const std::filesystem::path& dir, const backup& b);

// What one generated program module holds.
struct module_plan {
    std::string name;            // MODULE name
    int lines = 100;             // lines in all (more when the content does not fit)
    int robtargets = 10;         // robtarget declarations, the spot targets among them
    int spots = 5;               // SpotL instructions
    int collisions = 4;          // collision-zone instructions, requests and clearances in turn
    int first_spot = 1;          // spot numbers run on from here
    int first_zone = 1;          // zones are taken from here on, within 1..63
    bool declares_tools = false; // the tool and work object of the robot
    unsigned seed = 1;
};

// A RAPID program module after the plan; every spot target is declared in it.
std::string rapid_module(const module_plan& plan);

// One spot instruction of such a module: its identifier, its target and the
// target's X, Y, Z as declared.
struct module_spot {
    int id = 0;
    std::string target;
    double x = 0, y = 0, z = 0;
};
std::vector<module_spot> module_spots(const module_plan& plan);

} // namespace ruvex::sample
