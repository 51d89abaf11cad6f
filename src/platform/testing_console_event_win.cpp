// A test-only program: sends a console control event to the console of the
// process it is given, as Ctrl+C or Ctrl+Break typed into that console.
// Usage: ruvex_console_event PID EVENT, EVENT 0 for Ctrl+C and 1 for
// Ctrl+Break (the values of CTRL_C_EVENT and CTRL_BREAK_EVENT). It waits,
// already started, for a byte on its standard input, so the event comes the
// moment the test asks for it (by then the program's console is surely
// there); an input that ends without a byte sends nothing. Exit status 0 when
// the event was sent.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>

namespace {

// This program is attached to the console too: the event is not for it.
BOOL WINAPI ignore(DWORD)
{
    return TRUE;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const DWORD pid = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
    const DWORD event = std::strtoul(argv[2], nullptr, 10) == 1 ? CTRL_BREAK_EVENT : CTRL_C_EVENT;
    char go = 0;
    DWORD read = 0;
    if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), &go, 1, &read, nullptr) || read != 1)
        return 4;
    FreeConsole();
    SetConsoleCtrlHandler(ignore, TRUE);
    // Wine makes a new console in the background: soon after the start the
    // program may not have it yet
    for (int tries = 0; !AttachConsole(pid); ++tries) {
        if (tries == 500)
            return 3;
        Sleep(10);
    }
    // to every process of the console (group 0): the program's own
    return GenerateConsoleCtrlEvent(event, 0) ? 0 : 5;
}
