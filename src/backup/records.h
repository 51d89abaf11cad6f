#pragma once

// The records that the backup scans hand to the window and the reports.
// Members stand in their fixed positional order; "no value" is std::nullopt.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ruvex {

using tekst_opcjonalny = std::optional<std::string>;

// year, month, day, hour, minute, second in local time; compares field by
// field from the year down.
using znacznik_czasu = std::array<int, 6>;

// path, name, version attributes of the system version element
using wersja_systemu = std::array<tekst_opcjonalny, 3>;

// One backup found by a scan of a folder.
struct rekord_backupu {
    std::string nazwa_wpisu;                 // 0: entry name in the scanned folder
    std::string typ_backupu;                 // 1: "zip", "tar" or "folder"
    tekst_opcjonalny nazwa_robota;           // 2
    tekst_opcjonalny numer_seryjny;          // 3
    wersja_systemu wersja_oprogramowania;    // 4
    std::vector<std::string> opcje_software; // 5
    std::vector<std::string> opcje_hardware; // 6
    znacznik_czasu czas;                     // 7
    bool najnowszy = false;                  // 8: no other entry of this robot is later

    bool operator==(const rekord_backupu&) const = default;
};

// Where a line of a program module stands; every scan record begins with it.
struct naglowek_rekordu {
    tekst_opcjonalny nazwa_robota;
    std::string modul;
    std::string procedura;
    int linia = 0; // counted from 1

    bool operator==(const naglowek_rekordu&) const = default;
};

// Where a run of collected records was read: the records from position
// `first` up to the next run's first were read from member `member` of the
// backup `entry`.
struct record_source {
    std::size_t first = 0;
    std::string entry;
    std::string member;

    bool operator==(const record_source&) const = default;
};

// The run that holds the record at `index`; none when the list has no run for it.
inline const record_source* source_of(const std::vector<record_source>& sources, std::size_t index)
{
    const record_source* found = nullptr;
    for (const record_source& s : sources) {
        if (s.first > index)
            break;
        found = &s;
    }
    return found;
}

// One collision zone named by a MoveJ/MoveL_CollReq/CollClr instruction.
struct rekord_antykolizji {
    tekst_opcjonalny nazwa_robota; // 0
    std::string modul;             // 1
    std::string procedura;         // 2
    int linia = 0;                 // 3
    std::string rodzaj;            // 4: "req" or "clr"
    int strefa = 0;                // 5: zone number

    bool operator==(const rekord_antykolizji&) const = default;
};

// One data declaration line of a program module.
struct rekord_danych {
    tekst_opcjonalny nazwa_robota; // 0
    std::string modul;             // 1
    std::string procedura;         // 2
    int linia = 0;                 // 3
    std::string deklaracja;        // 4: trimmed line without a leading "local"

    bool operator==(const rekord_danych&) const = default;
};

// One parsed wobjdata, tooldata or robtarget declaration.
struct rekord_deklaracji {
    tekst_opcjonalny nazwa_robota; // 0
    std::string modul;             // 1
    std::string procedura;         // 2
    std::string klasa;             // 3: "pers", "var" or "const"
    std::string nazwa;             // 4: declared name, trimmed
    tekst_opcjonalny wartosc;      // 5: value text, only when the line has a ":"

    bool operator==(const rekord_deklaracji&) const = default;
};

// One SpotL instruction with its resolved target value.
struct rekord_spotu {
    tekst_opcjonalny nazwa_robota; // 0
    std::string modul;             // 1
    std::string procedura;         // 2
    int linia = 0;                 // 3
    std::string nazwa_spotu;       // 4: target point name
    tekst_opcjonalny wartosc;      // 5: robtarget value text of the target
    std::string pistolet;          // 6: gun
    std::string identyfikator;     // 7: spot identifier
    std::string otwarcie;          // 8: gun opening
    std::string predkosc;          // 9: speed
    std::string narzedzie;         // 10: tool
    tekst_opcjonalny workobject;   // 11: work object
    std::string instrukcja;        // 12: whole instruction, trailing comment included

    bool operator==(const rekord_spotu&) const = default;
};

} // namespace ruvex
