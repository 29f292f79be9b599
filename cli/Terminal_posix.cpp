#include "cli/Terminal.h"

#include <unistd.h>

bool StderrIsTerminal()
{
    return ::isatty(STDERR_FILENO) != 0;
}

void MakeStdoutBinary() {}
