/*
 * Joins elements 0 to 5 in order through std::to_string, which never pads with zeros.
 */
#include "backup/date_text.h"

namespace ruvex {

std::string data_tekst(const znacznik_czasu& czas)
{
    return std::to_string(czas[0]) + "-" + std::to_string(czas[1]) + "-" + std::to_string(czas[2]) + " " +
           std::to_string(czas[3]) + ":" + std::to_string(czas[4]) + " " + std::to_string(czas[5]) + "'";
}

} // namespace ruvex
