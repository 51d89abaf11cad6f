#pragma once

#include "backup/records.h"
#include "reports/report_opener.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ruvex {

// One instruction of a robot in a zone: the record without robot and zone.
struct wpis_instrukcji {
    std::string modul;
    std::string procedura;
    int linia = 0;
    std::string rodzaj; // "req" or "clr"

    bool operator==(const wpis_instrukcji&) const = default;
};

// The instructions of one robot in one zone, in record order.
struct grupa_robota {
    tekst_opcjonalny nazwa_robota;
    std::vector<wpis_instrukcji> instrukcje;

    bool operator==(const grupa_robota&) const = default;
};

// One zone with its robots in the order of their first record.
struct wpis_strefy {
    int strefa = 0;
    std::vector<grupa_robota> roboty;

    bool operator==(const wpis_strefy&) const = default;
};

// The collision-zone workbook: a list sheet and a zone-by-robot matrix sheet.
// Does all its work in the constructor; throws Error and writes nothing on failure.
class ABB_Anticollision_Excel {
public:
    // `zrodla`, where given, names the backup and member of each record in an
    // error about it.
    ABB_Anticollision_Excel(std::vector<rekord_antykolizji> lista_antykolizji, std::string plik_excela,
                            std::vector<tekst_opcjonalny> lista_robotow, report_opener otworz = domyslny_opener(),
                            std::vector<record_source> zrodla = {}, std::filesystem::path folder_danych = {});
    ~ABB_Anticollision_Excel();

    static constexpr int liczba_stref = 63;

    // Zones 1 to 63 in order, each with the robots whose records name it; with
    // a non-empty filter only robots whose name begins with it (case ignored).
    std::vector<wpis_strefy> lista_antykolizji_do_excela(const std::string& filtr = "") const;

    std::vector<rekord_antykolizji> _lista_antykolizji;
    std::vector<wpis_strefy> _lista_antykolizji_do_excela;
    std::string _plik_excela;
    std::vector<tekst_opcjonalny> _lista_robotow;
    std::vector<record_source> _zrodla;

private:
    struct sheets;

    void wypelnianie_excela(const report_opener& otworz);
    // the regions of the workbook, in the order they are written
    void sprawdz_dane();
    void wpisz_arkusz_listy();
    void dodaj_formaty_macierzy();
    void wpisz_arkusz_macierzy();
    void wpisz_pasek_tytulowy();
    // Rows counted from 1; returns the first row after the band.
    int wpisz_pojedyncza_kolizje(int wiersz_startu, const wpis_strefy& lista_z_kolizja);
    // The colour rules of every instruction cell, once for the sheet.
    void wpisz_reguly_kolorow();

    std::unique_ptr<sheets> arkusze_;
};

} // namespace ruvex
