/*
 * Keeps rows of cells in a temporary file so that they need not stay in memory, and gives them
 * back in the order added. All rows are added first, then rewind() goes back to the start and
 * next() reads until the count of rows added is reached. Both directions share one stream and must
 * agree on the byte layout.
 */
#include "reports/row_spool.h"

#include "platform/error.h"
#include "platform/platform.h"

#include <cstdint>
#include <cstring>

namespace ruvex {

namespace {

template <class T> void put(std::fstream& out, T value)
{
    char bytes[sizeof(T)];
    // Native byte order will do, as the file is emptied on opening and removed by the destructor.
    std::memcpy(bytes, &value, sizeof(T));
    out.write(bytes, sizeof(T));
}

template <class T> T get(std::fstream& in)
{
    char bytes[sizeof(T)];
    in.read(bytes, sizeof(T));
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

} // namespace

row_spool::row_spool(std::filesystem::path file, std::string target)
    : file_(std::move(file)), target_(std::move(target))
{
    // With `in | out` alone a missing file would not be created; `trunc` makes it.
    stream_.open(file_, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    if (!stream_)
        fail("cannot make the temporary file " + platform::path_to_utf8(file_));
}

row_spool::~row_spool()
{
    // Closed first, since Windows may refuse to remove an open file.
    stream_.close();
    std::error_code ec;
    std::filesystem::remove(file_, ec);
}

void row_spool::fail(const std::string& what) const
{
    throw Error({target_}, what + " (is the folder of the workbook full?)");
}

void row_spool::add(const spooled_row& row)
{
    // A row of one text cell "abc" takes 4 + 1 + 4 + 3 = 12 bytes; a blank cell is its kind byte
    // alone.
    put<std::uint32_t>(stream_, static_cast<std::uint32_t>(row.size()));
    for (const spooled_cell& cell : row) {
        put<unsigned char>(stream_, static_cast<unsigned char>(cell.what));
        if (cell.holds_text()) {
            put<std::uint32_t>(stream_, static_cast<std::uint32_t>(cell.text.size()));
            stream_.write(cell.text.data(), static_cast<std::streamsize>(cell.text.size()));
        } else if (cell.what != spooled_cell::kind::blank) {
            put<double>(stream_, cell.number);
        }
    }
    // A failed write leaves the stream failed, so one check covers the whole row.
    if (!stream_)
        fail("cannot write the rows of the workbook to " + platform::path_to_utf8(file_));
    ++rows_;
}

void row_spool::rewind()
{
    // Brings out write errors still hidden in the buffer.
    stream_.flush();
    stream_.seekg(0);
    if (!stream_)
        fail("cannot read back the rows of the workbook from " + platform::path_to_utf8(file_));
    read_ = 0;
}

bool row_spool::next(spooled_row& row)
{
    if (read_ == rows_)
        return false;
    row.resize(get<std::uint32_t>(stream_));
    // Cells are reused: a blank one keeps the text and number of an earlier row, so `what` decides
    // which counts.
    for (spooled_cell& cell : row) {
        cell.what = static_cast<spooled_cell::kind>(get<unsigned char>(stream_));
        if (cell.holds_text()) {
            cell.text.resize(get<std::uint32_t>(stream_));
            stream_.read(cell.text.data(), static_cast<std::streamsize>(cell.text.size()));
        } else if (cell.what != spooled_cell::kind::blank) {
            cell.number = get<double>(stream_);
        }
    }
    if (!stream_)
        fail("cannot read back the rows of the workbook from " + platform::path_to_utf8(file_));
    ++read_;
    return true;
}

} // namespace ruvex
