#pragma once

#include "reports/report_opener.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace ruvex {

// What the batch command takes from its surroundings; the defaults are those
// of a script run without a terminal.
struct cli_environment {
    // show a progress line on `err` while scanning (a terminal is watching)
    bool progress = false;
    // how --open hands over a workbook; empty: the platform's spreadsheet program
    report_opener opener;
};

// The `ruvex` batch command on the arguments after the program name. Returns
// the exit status: 0 done, 1 a backup or report failed, 2 a usage error, 3 an
// audit with --fail-on-error found an error finding.
int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const cli_environment& env = {});

// The usage text that --help prints and a usage error repeats.
std::string cli_usage();

} // namespace ruvex
