#pragma once

// Taking the output of the command and the workbooks it writes apart in the tests.

#include "support/xlsx_reader.h"

#include "platform/platform.h"

#include <zip.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace ruvex::test {

inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Every field of a TAB-separated line, empty ones included.
inline std::vector<std::string> split_tabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

// Every text a workbook holds (shared strings, sheets, comments), for "is it in there" checks.
inline std::string workbook_text(const std::filesystem::path& xlsx)
{
    int err = 0;
    zip_t* za = zip_open(platform::path_to_utf8(xlsx).c_str(), ZIP_RDONLY, &err);
    if (!za)
        return {};
    std::string all;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        const std::string name = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
        if (name.rfind("xl/", 0) != 0 || name.size() < 4 || name.substr(name.size() - 4) != ".xml")
            continue;
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        std::string bytes(st.size, '\0');
        zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        all += "\n<!-- " + name + " -->\n" + bytes;
    }
    zip_close(za);
    return all;
}

// Rows of the first sheet from row 3 on: below the banner and the header.
inline std::vector<int> data_rows(const std::filesystem::path& xlsx)
{
    const Xlsx book(xlsx);
    std::vector<int> rows;
    for (int row : book.sheet(book.sheet_names().at(0)).rows_with_cells())
        if (row >= 3)
            rows.push_back(row);
    return rows;
}

} // namespace ruvex::test
