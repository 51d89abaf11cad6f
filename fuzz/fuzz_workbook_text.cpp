#include "fuzz_support.h"
#include "reports/report_workbook.h"
#include "text/text.h"

#include <algorithm>

// Whatever bytes reach a workbook come out as UTF-8 without a character that
// XML 1.0 forbids, and the plain cell text reads back as it went in.
namespace {

void expect_valid_xml_text(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto cp = ruvex::next_code_point(text, i);
        if (!cp)
            __builtin_trap();
        const bool allowed = *cp >= 0x20 ? *cp != 0xFFFE && *cp != 0xFFFF : *cp == '\t' || *cp == '\n' || *cp == '\r';
        if (!allowed)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = ruvex::fuzz::as_text(data, size);
    const std::string cell = ruvex::workbook_text(text);
    expect_valid_xml_text(cell);
    expect_valid_xml_text(ruvex::workbook_name(text));
    // UTF-8 without control characters or underscores needs no change at all
    if (ruvex::first_invalid_utf8(text) == std::string_view::npos &&
        std::none_of(text.begin(), text.end(),
                     [](char c) {
                         return c == '_' ||
                                (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r');
                     }) &&
        text.find("\xEF\xBF\xBE") == std::string_view::npos && text.find("\xEF\xBF\xBF") == std::string_view::npos &&
        cell != text)
        __builtin_trap();
    return 0;
}
