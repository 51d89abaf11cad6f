/*
 * Builds robot controller backups from a plan and writes each as a zip, a tar or a plain folder.
 * write_backup puts a generated system.xml ahead of the caller's members and hands the list to the
 * writer for the backup's kind. rapid_module makes a module's text from a seeded number generator:
 * declarations first, then data-carrying instructions mixed with filler up to the planned line
 * count. module_spots replays the generator from the same seed to recover the spot coordinates, so
 * both functions depend on one order of draws.
 */
#include "sample_line.h"

#include <archive.h>
#include <archive_entry.h>
#include <pugixml.hpp>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace ruvex::sample {

namespace fs = std::filesystem;

namespace {

void write_zip(const fs::path& file, const std::vector<member>& members, std::time_t member_time)
{
    int err = 0;
    zip_t* za = zip_open(file.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        throw std::runtime_error(file.string() + ": cannot create the archive");
    for (const member& m : members) {
        // The source only points at m.bytes (the final 0 keeps libzip from freeing it) and is read
        // in zip_close, so members must stay alive and unchanged until then.
        zip_source_t* src = zip_source_buffer(za, m.bytes.data(), m.bytes.size(), 0);
        const zip_int64_t index = src ? zip_file_add(za, m.name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        // zip_file_add takes over the source only when it succeeds; after a failure it is still
        // ours to free. The message is copied before zip_discard because it belongs to the handle.
        if (index < 0) {
            if (src)
                zip_source_free(src);
            const std::string msg = zip_strerror(za);
            zip_discard(za);
            throw std::runtime_error(file.string() + ": " + m.name + ": " + msg);
        }
        zip_file_set_mtime(za, static_cast<zip_uint64_t>(index), member_time, 0);
    }
    // The archive is written here, not in the loop. A failed close leaves the handle open, so it
    // still has to be discarded.
    if (zip_close(za) < 0) {
        const std::string msg = zip_strerror(za);
        zip_discard(za);
        throw std::runtime_error(file.string() + ": " + msg);
    }
}

void write_tar(const fs::path& file, const std::vector<member>& members, std::time_t member_time)
{
    archive* a = archive_write_new();
    archive_write_set_format_ustar(a);
    archive_write_add_filter_none(a);
    if (archive_write_open_filename(a, file.string().c_str()) != ARCHIVE_OK) {
        const std::string msg = archive_error_string(a);
        archive_write_free(a);
        throw std::runtime_error(file.string() + ": " + msg);
    }
    // A null bytes means a folder. The header goes out first and fixes the size, so exactly that
    // many bytes must follow; an empty file is its header alone.
    auto add = [&](const std::string& name, const std::string* bytes) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, ("./" + name).c_str());
        archive_entry_set_mtime(e, member_time, 0);
        archive_entry_set_filetype(e, bytes ? AE_IFREG : AE_IFDIR);
        archive_entry_set_perm(e, bytes ? 0644 : 0755);
        archive_entry_set_size(e, bytes ? static_cast<la_int64_t>(bytes->size()) : 0);
        const bool ok = archive_write_header(a, e) == ARCHIVE_OK &&
                        (!bytes || bytes->empty() ||
                         archive_write_data(a, bytes->data(), bytes->size()) == static_cast<la_ssize_t>(bytes->size()));
        archive_entry_free(e);
        if (!ok)
            throw std::runtime_error(file.string() + ": " + name + ": " + archive_error_string(a));
    };
    // A controller's tar lists each folder before the files in it.
    std::set<std::string> folders;
    for (const member& m : members) {
        // Each slash ends one parent folder: RAPID/TASK1/SYSMOD/user.sys yields RAPID, RAPID/TASK1
        // and RAPID/TASK1/SYSMOD. The set lets a folder shared by several members through once.
        for (std::size_t slash = m.name.find('/'); slash != std::string::npos; slash = m.name.find('/', slash + 1)) {
            const std::string folder = m.name.substr(0, slash);
            if (folders.insert(folder).second)
                add(folder, nullptr);
        }
        add(m.name, &m.bytes);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// Takes no member time, so the files carry the time of writing. A member's existing file is
// truncated, but other files already in the folder stay.
void write_folder(const fs::path& folder, const std::vector<member>& members)
{
    for (const member& m : members) {
        const fs::path file = folder / fs::path(m.name);
        fs::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(m.bytes.data(), static_cast<std::streamsize>(m.bytes.size()));
        if (!out)
            throw std::runtime_error(file.string() + ": cannot write");
    }
}

// A small deterministic generator, so a plan always gives the same module.
class lcg {
public:
    explicit lcg(unsigned seed) : state_(seed * 2654435761u + 12345u) {}
    unsigned next()
    {
        // Relies on unsigned arithmetic wrapping around. The low eight bits are dropped because
        // they repeat soonest in this kind of generator, which matters for the small remainders
        // taken from next().
        state_ = state_ * 1103515245u + 12345u;
        return (state_ >> 8) & 0xFFFFFF;
    }
    // Uses one draw in 100000 steps; lo can come up, hi cannot. From 600 to 3200 a step is 0.026.
    double between(double lo, double hi) { return lo + (hi - lo) * (next() % 100000) / 100000.0; }

private:
    unsigned state_;
};

// Cuts the result at 511 characters without an error. The arguments go through C varargs, so
// strings must be passed as c_str().
std::string format(const char* fmt, auto... args)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// Gun orientations of a spot-welding robot, already normalised.
constexpr double orientations[][4] = {
    {0.605087, -0.346796, -0.637316, 0.327767},
    {0.0, 0.707107, 0.707107, 0.0},
    {0.382683, 0.0, 0.923880, 0.0},
    {0.500000, -0.500000, -0.500000, 0.500000},
};

// Uses six draws per call, whatever the values. A change to that number shifts every later target
// of the module.
std::string robtarget_value(lcg& rng)
{
    const double* q = orientations[rng.next() % 4];
    return format("[[%.2f,%.2f,%.2f],[%g,%g,%g,%g],[%d,%d,%d,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]]",
                  rng.between(600, 3200), rng.between(-1600, 1600), rng.between(400, 2100), q[0], q[1], q[2], q[3],
                  -1 + static_cast<int>(rng.next() % 2), -1, -1 + static_cast<int>(rng.next() % 3));
}

// The letter follows from the number alone, so a declaration and its SpotL agree without sharing
// state: 101 % 4 is 1, giving spt101_B.
std::string spot_target(int number)
{
    static const char* types[] = {"A", "B", "K", "A"};
    return format("spt%d_%s", number, types[number % 4]);
}

// Steps k zones on from first and wraps within 1..63: first 63 with k 1 gives 1 + 63 % 63 = 1.
int zone_at(int first, int k)
{
    return 1 + (first - 1 + k) % 63;
}

} // namespace

std::string system_xml(const system_info& s)
{
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    pugi::xml_node root = doc.append_child("system");
    root.append_child("name").text() = s.robot.c_str();
    root.append_child("serial").text() = s.serial.c_str();
    pugi::xml_node version = root.append_child("versions").append_child("version");
    version.append_attribute("path") = s.path.c_str();
    version.append_attribute("name") = s.name.c_str();
    version.append_attribute("version") = s.version.c_str();
    for (const auto& [tag, options] : {std::pair{"software", &s.software}, std::pair{"hardware", &s.hardware}}) {
        pugi::xml_node list = root.append_child(tag);
        for (const std::string& o : *options)
            list.append_child("option").append_attribute("descr") = o.c_str();
    }
    root.append_child("languages").append_child("language").append_attribute("code") = "en";
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

// For zip and tar, dir must already exist, since only the archive file is created; write_folder
// makes its own directories.
void write_backup(const fs::path& dir, const backup& b)
{
    std::vector<member> members;
    members.push_back({"system.xml", system_xml(b.system)});
    members.insert(members.end(), b.members.begin(), b.members.end());
    const fs::path target = dir / fs::path(b.entry);
    switch (b.kind) {
    case container::zip: write_zip(target, members, b.member_time); break;
    case container::tar: write_tar(target, members, b.member_time); break;
    case container::folder: write_folder(target, members); break;
    }
}

std::vector<module_spot> module_spots(const module_plan& p)
{
    // the same draws as rapid_module's spot targets, read back from their text
    lcg rng(p.seed);
    std::vector<module_spot> spots;
    for (int i = 0; i < p.spots; ++i) {
        module_spot s;
        s.id = p.first_spot + i;
        s.target = spot_target(s.id);
        // Reading the printed text back gives the coordinates rounded to two decimals, just as the
        // module declares them.
        if (std::sscanf(robtarget_value(rng).c_str(), "[[%lf,%lf,%lf]", &s.x, &s.y, &s.z) != 3)
            throw std::runtime_error("a robtarget value without X, Y, Z");
        spots.push_back(std::move(s));
    }
    return spots;
}

std::string rapid_module(const module_plan& p)
{
    lcg rng(p.seed);
    std::vector<std::string> head;
    head.push_back("MODULE " + p.name);
    head.push_back("    !*************************************************");
    head.push_back("    ! " + p.name + ": spot welding sequence");
    head.push_back("    !*************************************************");
    if (p.declares_tools) {
        head.push_back("    PERS tooldata tGun1:=[TRUE,[[0,0,352.5],[1,0,0,0]],[48.5,[12,0,165],[1,0,0,0],0,0,0]];");
        head.push_back("    TASK PERS wobjdata wobjFix:=[FALSE,TRUE,\"\",[[1250,-420,780],[1,0,0,0]],"
                       "[[0,0,0],[1,0,0,0]]];");
    }
    // At least one path point, because the remainders below divide by paths and the moves need a
    // pPath_1 to name. Nine robtargets with six spots leave three.
    const int paths = std::max(p.robtargets - p.spots, 1);
    // The spot targets must take the first draws after seeding, since module_spots repeats just
    // these. Anything drawn earlier would make its coordinates differ from the module's.
    for (int i = 0; i < p.spots; ++i)
        head.push_back("    CONST robtarget " + spot_target(p.first_spot + i) + ":=" + robtarget_value(rng) + ";");
    for (int i = 0; i < paths; ++i)
        head.push_back(format("    %sCONST robtarget p%s_%d:=%s;", i % 5 == 4 ? "LOCAL " : "", "Path", i + 1,
                              robtarget_value(rng).c_str()));
    head.push_back("    VAR num nCycle:=0;");
    head.push_back("");

    // The instructions that carry data, in program order: each request is
    // followed by spots and then cleared again.
    std::vector<std::string> items;
    int spot = 0;
    // Emits spots up to a running total, not a number of further spots. The shared counter keeps a
    // spot from being written twice.
    auto spots_until = [&](int count) {
        for (; spot < count; ++spot) {
            const int n = p.first_spot + spot;
            const char* tail = spot % 3 == 2 ? ";  ! re-spot" : spot % 3 == 1 ? ";" : "\\WObj:=wobjFix;";
            items.push_back(
                format("        SpotL %s, gun1, %d, %d, vmax, tGun1%s", spot_target(n).c_str(), n, 1 + n % 3, tail));
        }
    };
    for (int c = 0; c < p.collisions; ++c) {
        // c / 2 numbers the request and clearance pair, so both halves get the same zones and move
        // type. Even pairs name two zones, odd pairs one.
        const int zone = zone_at(p.first_zone, c / 2);
        // Lies 17 zones on, so it never equals the first: zone 1 pairs with 18, and zone 50 wraps
        // to 4.
        const int second = zone_at(zone, 17);
        const bool pair = (c / 2) % 2 == 0;
        if (c % 2 == 0)
            items.push_back(pair
                                ? format("        MoveL_CollReq %d\\Coll_B:=%d,pPath_%d,vmax,z50,tGun1\\WObj:=wobjFix;",
                                         zone, second, 1 + c % paths)
                                : format("        MoveJ_CollReq %d,pPath_%d,vmax,z50,tGun1;", zone, 1 + c % paths));
        else
            items.push_back(pair
                                ? format("        MoveL_CollClr %d\\Coll_B:=%d,pPath_%d,v500,z10,tGun1\\WObj:=wobjFix;",
                                         zone, second, 1 + c % paths)
                                : format("        MoveJ_CollClr %d,pPath_%d,vmax,fine,tGun1;", zone, 1 + c % paths));
        // Shares the spots out over the collision instructions: six spots and four instructions
        // give totals of 1, 3, 4 and 6.
        spots_until(p.collisions > 0 ? p.spots * (c + 1) / p.collisions : 0);
    }
    // Places the spots when there are no collision instructions; otherwise the last round has
    // already placed them.
    spots_until(p.spots);

    const int fixed = static_cast<int>(head.size()) + 1;
    const int procedures = std::max(1, (p.lines - fixed) / 60);
    // Each procedure costs three lines besides its body: PROC, ENDPROC and a blank. With 90 lines
    // planned, 18 fixed, one procedure and 10 items, 59 filler lines remain. When the content is
    // too long, filler is 0 and the module outgrows its plan.
    const int filler = std::max(0, p.lines - fixed - 3 * procedures - static_cast<int>(items.size()));
    const int content = filler + static_cast<int>(items.size());

    std::vector<std::string> body;
    std::size_t next_item = 0;
    int filled = 0;
    for (int i = 0; i < content; ++i) {
        // spread the data-carrying instructions evenly over the filler
        const bool item_due = next_item < items.size() && static_cast<long>(next_item) * content <=
                                                              static_cast<long>(i) * static_cast<long>(items.size());
        // Item k falls due at the first i with k * content <= i * items: for 10 items in 69 lines
        // that is 0, 7, 14 and so on. Once the filler is used up, only items are left, so
        // next_item stays in range.
        if (item_due || filled == filler) {
            body.push_back(items[next_item++]);
            continue;
        }
        // The cycle counts filler lines only, so an item in between does not skip a step of it.
        switch (filled++ % 6) {
        case 0: body.push_back(format("        MoveL pPath_%d,v1000,z50,tGun1\\WObj:=wobjFix;", 1 + i % paths)); break;
        case 1: body.push_back("        ! approach"); break;
        case 2: body.push_back(format("        MoveJ pPath_%d,vmax,z100,tGun1;", 1 + (i * 7) % paths)); break;
        case 3: body.push_back("        WaitTime\\InPos,0;"); break;
        case 4: body.push_back("        SetDO doGun1Tip,1;"); break;
        default: body.push_back("        nCycle:=nCycle+1;"); break;
        }
    }

    std::string text;
    for (const std::string& line : head)
        text += line + "\r\n";
    std::size_t at = 0;
    for (int proc = 0; proc < procedures; ++proc) {
        // The end is computed from the total, so rounding loses no line: 100 lines in three
        // procedures end at 33, 66 and 100.
        const std::size_t end = body.size() * (proc + 1) / procedures;
        text += format("    PROC Weld%d()\r\n", proc + 1);
        for (; at < end; ++at)
            text += body[at] + "\r\n";
        text += "    ENDPROC\r\n\r\n";
    }
    text += "ENDMODULE\r\n";
    return text;
}

} // namespace ruvex::sample
