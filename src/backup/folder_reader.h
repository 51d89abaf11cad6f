#pragma once

// A folder backup: members are the regular files below the folder, own files
// before subfolders, joined by backslashes; each is read when asked for.

#include "backup/container_reader.h"

#include <string>
#include <vector>

namespace ruvex {

class folder_reader final : public container_reader {
public:
    folder_reader(std::string path, std::string entry);

    std::vector<std::string> members() const override;
    // A member is refused when it is no regular file or leads out of the folder.
    std::string read_member(const std::string& member) const override;
    std::string read_stored(const std::string& stored_name) const override;
    // the files' modification times
    std::optional<long long> newest_member_time() const override;

private:
    std::string path_;
};

} // namespace ruvex
