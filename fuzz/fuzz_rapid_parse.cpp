#include "backup/abb_backup.h"
#include "backup/parse_declaration.h"
#include "backup/parse_spot.h"
#include "backup/rapid_text.h"
#include "fuzz_support.h"

// The declaration and spot parsers promise never to throw, so nothing is
// caught around them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string line(ruvex::fuzz::as_text(data, size));
    const ruvex::linia_zkluczowana k = ruvex::ABB_backup::klucz(line);
    const ruvex::naglowek_rekordu head{"R1", "Main", "p1", 7};
    if (k.rodzaj == ruvex::rodzaj_linii::data && k.tresc) {
        const ruvex::rekord_danych dane{head.nazwa_robota, head.modul, head.procedura, head.linia, *k.tresc};
        for (std::string_view type : {ruvex::typ_wobjdata, ruvex::typ_tooldata, ruvex::typ_robtarget})
            ruvex::parse_declaration(dane, type);
    }
    if (k.rodzaj == ruvex::rodzaj_linii::spot && k.tresc)
        ruvex::parse_spot(head, *k.tresc);
    // and on the raw line, whatever its kind
    ruvex::parse_declaration({head.nazwa_robota, head.modul, head.procedura, head.linia, line}, ruvex::typ_robtarget);
    ruvex::parse_spot(head, line);
    ruvex::strip_comment(line);
    ruvex::parse_whole_number(line);
    return 0;
}
