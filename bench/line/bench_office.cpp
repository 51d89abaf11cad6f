// How LibreOffice copes with the spot list of a real-size line: the spot list
// of 10,000 to 150,000 spots (a line of 60 backups has about 151,000), spread
// over backups of 2,500 spots each, written by the report as the window
// writes it; then the written workbook's size, packed and unpacked (with the
// comments' part and their drawing), and the time LibreOffice takes to load it
// and save it as CSV (`soffice --headless --convert-to csv`), each run with a
// fresh profile. The empty workbook's conversion gives the office program's
// own start-up time beside them. Needs soffice on the path; a conversion that
// runs over --office-timeout seconds (default 300) is reported as -1. The
// same spot lists with their texts in columns (spots --values-in-columns)
// beside them. And two forms of the comments tried on the written workbook,
// to tell what LibreOffice's time goes to: every note's VML shape cut down to
// its place, size and cell with the fill and shadow on the one shared shape
// type (the same texts, boxes and colour in LibreOffice), and the comments
// without any VML drawing (what no form of the drawing can beat).
//
//   bench_office [--office-timeout S] [benchmark flags]

#include "reports/abb_spotinfo_excel.h"
#include "support/fixtures.h"

#include <benchmark/benchmark.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int office_timeout_s = 300;
constexpr int spots_per_backup = 2500;

// A folder backup of `spots` SpotL lines over 20 modules, each with its
// target declared above it.
void spot_backup(const fs::path& dir, const std::string& robot, int spots)
{
    const std::string value = "[[2749.04,-525.98,1126],[0.605087,-0.346796,-0.637316,0.327767],[-1,-1,-1,1],"
                              "[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]]";
    std::vector<ruvex::test::Module> modules;
    for (int m = 0; m < 20; ++m) {
        std::string text = "MODULE Station" + std::to_string(m) + "\r\n";
        std::string body = "PROC Weld" + std::to_string(m) + "()\r\n";
        for (int i = m; i < spots; i += 20) {
            const std::string name = "spt" + std::to_string(i + 1) + "_A";
            text += "CONST robtarget " + name + ":=" + value + ";\r\n";
            body += "    SpotL " + name + ", gun1, " + std::to_string(i + 1) + ", 2, vmax, tGun1\\WObj:=wobjFix;\r\n";
        }
        modules.push_back({"Station" + std::to_string(m) + ".mod", text + body + "ENDPROC\r\nENDMODULE\r\n"});
    }
    ruvex::test::SystemDesc desc;
    desc.robot = robot;
    ruvex::test::make_backup(dir, robot, ruvex::test::Kind::folder, desc, modules);
}

struct part_sizes {
    double unpacked = 0, comments = 0, drawing = 0;
};

part_sizes unpacked_sizes(const fs::path& file)
{
    part_sizes sizes;
    int err = 0;
    zip_t* za = zip_open(file.string().c_str(), ZIP_RDONLY, &err);
    if (!za)
        return sizes;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0)
            continue;
        const double mb = static_cast<double>(st.size) / (1024.0 * 1024.0);
        sizes.unpacked += mb;
        if (std::strstr(st.name, "vmlDrawing"))
            sizes.drawing += mb;
        else if (std::strstr(st.name, "comments"))
            sizes.comments += mb;
    }
    zip_discard(za);
    return sizes;
}

// Seconds LibreOffice takes to load the workbook and save it as CSV, with a
// profile of its own; -1 when it did not finish in time or wrote nothing.
double office_seconds(const fs::path& file, const fs::path& work)
{
    const fs::path out = work / "csv";
    fs::remove_all(work / "profile");
    fs::remove_all(out);
    const std::string command = "timeout -k 10 " + std::to_string(office_timeout_s) +
                                " soffice -env:UserInstallation=file://" + (work / "profile").string() +
                                " --headless --norestore --convert-to csv --outdir " + out.string() + " " +
                                file.string() + " >/dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const int rc = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const fs::path csv = out / (file.stem().string() + ".csv");
    return rc == 0 && fs::exists(csv) ? seconds : -1;
}

void replace_all(std::string& text, const std::string& what, const std::string& with)
{
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(what, from)) != std::string::npos; from = at + what.size())
        out.append(text, from, at - from).append(with);
    text = out.append(text, from, std::string::npos);
}

// The comments' drawing with every shape as small as LibreOffice takes it for
// a hidden note: the fill, its shadow and the text box's defaults on the
// shared shape type instead of on each shape.
std::string light_drawing(std::string vml)
{
    for (const char* per_shape :
         {R"( fillcolor="#ffffe1" o:insetmode="auto")", R"(<v:fill color2="#ffffe1"/>)",
          R"(<v:shadow on="t" color="black" obscured="t"/>)", R"(<v:path o:connecttype="none"/>)",
          R"(<v:textbox style="mso-direction-alt:auto"><div style="text-align:left"></div></v:textbox>)"})
        replace_all(vml, per_shape, "");
    const std::string type_end = R"(path="m,l,21600r21600,l21600,xe">)";
    const std::size_t at = vml.find(type_end);
    if (at == std::string::npos)
        throw std::runtime_error("the comments' drawing has no shape type");
    vml.insert(at + type_end.size() - 1, R"( fillcolor="#ffffe1" o:insetmode="auto")");
    vml.insert(vml.find('>', at) + 1, R"(<v:fill color2="#ffffe1"/><v:shadow on="t" color="black" obscured="t"/>)");
    return vml;
}

// Cuts the first element that begins with `start` (up to its "/>") out of `text`.
void cut_empty_element(std::string& text, const std::string& start, const std::string& holding)
{
    for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
        const std::size_t end = text.find("/>", at);
        if (end != std::string::npos && text.substr(at, end - at).find(holding) != std::string::npos) {
            text.erase(at, end + 2 - at);
            return;
        }
    }
}

std::string member_text(zip_t* za, zip_uint64_t index)
{
    zip_stat_t st;
    zip_stat_index(za, index, 0, &st);
    std::string bytes(static_cast<std::size_t>(st.size), '\0');
    zip_file_t* f = zip_fopen_index(za, index, 0);
    if (!f || zip_fread(f, bytes.data(), st.size) != static_cast<zip_int64_t>(st.size))
        throw std::runtime_error(std::string("cannot read ") + st.name);
    zip_fclose(f);
    return bytes;
}

enum class drawing_form { light, none };

// The written workbook with its comments' drawing in another form, in place.
void rewrite_drawing(const fs::path& file, drawing_form form)
{
    int err = 0;
    zip_t* za = zip_open(file.string().c_str(), 0, &err);
    if (!za)
        throw std::runtime_error(file.string() + ": cannot open");
    std::vector<std::string> kept; // alive until the archive is written
    kept.reserve(3);
    auto replace = [&](zip_uint64_t index, std::string text) {
        kept.push_back(std::move(text));
        zip_source_t* source = zip_source_buffer(za, kept.back().data(), kept.back().size(), 0);
        if (!source || zip_file_replace(za, index, source, 0) != 0)
            throw std::runtime_error(file.string() + ": cannot rewrite a part");
    };
    for (zip_int64_t i = 0, n = zip_get_num_entries(za, 0); i < n; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const std::string name = zip_get_name(za, index, 0);
        if (name.find("vmlDrawing") != std::string::npos && name.ends_with(".vml")) {
            if (form == drawing_form::light)
                replace(index, light_drawing(member_text(za, index)));
            else
                zip_delete(za, index);
        } else if (form == drawing_form::none && name.starts_with("xl/worksheets/_rels/")) {
            std::string rels = member_text(za, index);
            cut_empty_element(rels, "<Relationship ", "vmlDrawing");
            replace(index, std::move(rels));
        } else if (form == drawing_form::none && name.starts_with("xl/worksheets/sheet")) {
            std::string sheet = member_text(za, index);
            cut_empty_element(sheet, "<legacyDrawing ", "r:id");
            replace(index, std::move(sheet));
        }
    }
    if (zip_close(za) != 0)
        throw std::runtime_error(file.string() + ": cannot write back");
}

void spot_list_in_office(benchmark::State& state, ruvex::spot_texts texts,
                         std::optional<drawing_form> drawing = std::nullopt)
{
    const int spots = static_cast<int>(state.range(0));
    ruvex::test::ScopedWorkdir workdir;
    ruvex::test::TempDir dir;
    std::vector<ruvex::rekord_backupu> entries;
    for (int b = 0, left = spots; b == 0 || left > 0; ++b, left -= spots_per_backup) {
        const std::string robot = "ZA0712_05R" + std::to_string(10 + b);
        spot_backup(dir.path(), robot, std::max(0, std::min(left, spots_per_backup)));
        ruvex::rekord_backupu entry;
        entry.entry_name = robot;
        entry.container = "folder";
        entry.nazwa_robota = robot;
        entries.push_back(entry);
    }
    const fs::path file = dir.path() / "spots.xlsx";
    for (auto _ : state)
        ruvex::ABB_SpotInfo_Excel(
            dir.str(), file.string(), entries, [](const fs::path&) {}, {}, {}, texts);
    if (drawing)
        rewrite_drawing(file, *drawing);
    const part_sizes sizes = unpacked_sizes(file);
    state.counters["workbook_MB"] = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
    state.counters["unpacked_MB"] = sizes.unpacked;
    state.counters["comments_MB"] = sizes.comments;
    state.counters["drawing_MB"] = sizes.drawing;
    state.counters["office_s"] = office_seconds(file, dir.path());
}

// The default workbook: three comments a row.
void BM_SpotListInOffice(benchmark::State& state)
{
    spot_list_in_office(state, ruvex::spot_texts::comments);
}

// The same texts in three columns of their own (spots --values-in-columns).
void BM_SpotListColumnsInOffice(benchmark::State& state)
{
    spot_list_in_office(state, ruvex::spot_texts::columns);
}

// The default workbook with its notes' shapes cut down (see light_drawing).
void BM_SpotListLightDrawingInOffice(benchmark::State& state)
{
    spot_list_in_office(state, ruvex::spot_texts::comments, drawing_form::light);
}

// The comments without their drawing: the floor of any form of it.
void BM_SpotListNoDrawingInOffice(benchmark::State& state)
{
    spot_list_in_office(state, ruvex::spot_texts::comments, drawing_form::none);
}

} // namespace

BENCHMARK(BM_SpotListLightDrawingInOffice)
    ->Arg(10000)
    ->Arg(40000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_SpotListNoDrawingInOffice)->Arg(10000)->Arg(40000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_SpotListColumnsInOffice)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(150000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_SpotListInOffice)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(150000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--office-timeout") == 0 && i + 1 < argc) {
            office_timeout_s = std::atoi(argv[++i]);
            continue;
        }
        rest.push_back(argv[i]);
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
