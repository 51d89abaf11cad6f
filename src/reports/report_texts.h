#pragma once

#include "lang/language.h"

#include <map>
#include <string>
#include <vector>

namespace ruvex {

// The texts of a report from its language table, each looked up once: a
// lookup walks the language file's entries.
class report_texts {
public:
    explicit report_texts(language& table) : table_(table) {}

    const std::string& operator()(int index)
    {
        auto it = looked_up_.find(index);
        if (it == looked_up_.end())
            it = looked_up_.emplace(index, table_[index]).first;
        return it->second;
    }

    std::vector<std::string> operator()(const std::vector<int>& indexes)
    {
        std::vector<std::string> texts;
        for (const int index : indexes)
            texts.push_back((*this)(index));
        return texts;
    }

private:
    language& table_;
    std::map<int, std::string> looked_up_;
};

} // namespace ruvex
