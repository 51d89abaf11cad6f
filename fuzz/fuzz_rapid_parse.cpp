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
    const ruvex::record_header head{"R1", "Main", "p1", 7};
    if (k.kind == ruvex::line_kind::data && k.payload) {
        const ruvex::rekord_danych data{head.nazwa_robota, head.module, head.procedure, head.line, *k.payload};
        for (std::string_view type : {ruvex::wobjdata_type, ruvex::tooldata_type, ruvex::robtarget_type})
            ruvex::parse_declaration(data, type);
    }
    if (k.kind == ruvex::line_kind::spot && k.payload)
        ruvex::parse_spot(head, *k.payload);
    // and on the raw line, whatever its kind
    ruvex::parse_declaration({head.nazwa_robota, head.module, head.procedure, head.line, line}, ruvex::robtarget_type);
    ruvex::parse_spot(head, line);
    ruvex::strip_comment(line);
    ruvex::parse_whole_number(line);
    return 0;
}
