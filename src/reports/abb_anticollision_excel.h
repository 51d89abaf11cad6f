#pragma once

#include "backup/backup_progress.h"
#include "backup/records.h"
#include "reports/report_opener.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ruvex {

// One instruction of a robot in a zone: the record without robot and zone.
struct instruction_entry {
    std::string module;
    std::string procedure;
    int line = 0;
    std::string kind; // "req" or "clr"

    bool operator==(const instruction_entry&) const = default;
};

// The instructions of one robot in one zone, in record order.
struct robot_group {
    optional_text nazwa_robota;
    std::vector<instruction_entry> instructions;

    bool operator==(const robot_group&) const = default;
};

// One zone with its robots in the order of their first record.
struct zone_entry {
    int zone = 0;
    std::vector<robot_group> robots;

    bool operator==(const zone_entry&) const = default;
};

// The collision-zone workbook: a list sheet and a zone-by-robot matrix sheet.
// Does all its work in the constructor; throws Error and writes nothing on failure.
class ABB_Anticollision_Excel {
public:
    // `sources`, where given, names the backup and member of each record in an
    // error about it.
    ABB_Anticollision_Excel(std::vector<rekord_antykolizji> lista_antykolizji, std::string plik_excela,
                            std::vector<optional_text> lista_robotow, report_opener open_workbook = default_opener(),
                            std::vector<record_source> sources = {}, std::filesystem::path data_folder = {},
                            const backup_progress& progress = {});
    ~ABB_Anticollision_Excel();

    static constexpr int zone_count = 63;

    // Zones 1 to 63 in order, each with the robots whose records name it; with
    // a non-empty filter only robots whose name begins with it (case ignored).
    std::vector<zone_entry> lista_antykolizji_do_excela(const std::string& filtr = "") const;

    std::vector<rekord_antykolizji> _lista_antykolizji;
    std::vector<zone_entry> _lista_antykolizji_do_excela;
    std::string _plik_excela;
    std::vector<optional_text> _lista_robotow;
    std::vector<record_source> _sources;

private:
    struct sheets;

    void wypelnianie_excela(const report_opener& open_workbook, const backup_progress& progress);
    // the regions of the workbook, in the order they are written
    void check_data();
    void write_list_sheet();
    void add_matrix_formats();
    void write_matrix_sheet();
    void wpisz_pasek_tytulowy();
    // Rows counted from 1; returns the first row after the band.
    int wpisz_pojedyncza_kolizje(int wiersz_startu, const zone_entry& lista_z_kolizja);
    // The colour rules of every instruction cell, once for each robot block.
    void write_colour_rules();
    // Scale and page breaks; `matrix_row` the first row after the last band.
    void set_matrix_printing(int matrix_row);

    std::unique_ptr<sheets> sheets_;
};

} // namespace ruvex
