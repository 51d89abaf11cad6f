#pragma once

// A ZIP backup: members are the entries by their names as stored, read at any
// time through one libzip handle.

#include "backup/container_reader.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

struct zip;

namespace ruvex {

class zip_reader final : public container_reader {
public:
    // Throws Error naming the backup when the file is no readable ZIP archive.
    zip_reader(const std::string& path, std::string entry);
    // The same over the archive's bytes, kept for as long as the reader lives.
    zip_reader(archive_bytes archive, std::string entry);
    ~zip_reader() override;

    std::vector<std::string> members() const override;
    std::string read_member(const std::string& member) const override;
    std::string read_stored(const std::string& stored_name) const override;

private:
    void list_entries();
    std::string read_index(std::size_t index, const std::string& name) const;

    archive_bytes bytes_; // empty when reading a file
    zip* archive_ = nullptr;
    // raw name -> index of its first entry
    std::unordered_map<std::string, std::size_t> index_;
};

// libzip's words for one of its error codes.
std::string zip_error_text(int code);

} // namespace ruvex
