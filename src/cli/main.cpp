/*
 * Runs the batch command on UTF-8 arguments, with progress lines only when stderr is a terminal.
 */
#include "cli/cli.h"
#include "platform/platform.h"

#include <iostream>

int main(int argc, char** argv)
{
    ruvex::cli_environment env;
    env.progress = ruvex::platform::stderr_is_terminal();
    return ruvex::platform::exit_status(
        ruvex::run_cli(ruvex::platform::arguments_utf8(argc, argv), std::cout, std::cerr, env));
}
