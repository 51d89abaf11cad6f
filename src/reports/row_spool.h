#pragma once

// Rows of cells kept in a file until their sheet is written: a report whose
// rows are found in another order than its sheets take them holds none of
// them in memory, and knows how many each sheet gets before it writes one.

#include "platform/platform.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ruvex {

struct spooled_cell {
    // wrapped: a text that wraps in its column; date: a date as the
    // spreadsheet's day number
    enum class kind : unsigned char { blank, text, number, millimetres, wrapped, date };
    bool holds_text() const { return what == kind::text || what == kind::wrapped; }
    kind what = kind::blank;
    std::string text;
    double number = 0;
};

using spooled_row = std::vector<spooled_cell>;

class row_spool {
public:
    // The file is made at `file` (beside the workbook it is for) and removed
    // with the spool; `target` names the workbook in errors.
    row_spool(std::filesystem::path file, std::string target);
    ~row_spool();
    row_spool(const row_spool&) = delete;
    row_spool& operator=(const row_spool&) = delete;

    void add(const spooled_row& row);
    std::size_t rows() const { return rows_; }

    // Reads the rows back in the order added; after the last add.
    void rewind();
    bool next(spooled_row& row);

private:
    [[noreturn]] void fail(const std::string& what) const;

    std::filesystem::path file_;
    // removed by a signal that ends the program meanwhile
    platform::staged_file staged_{file_};
    std::string target_;
    std::fstream stream_;
    std::size_t rows_ = 0;
    std::size_t read_ = 0;
};

} // namespace ruvex
