#include "cli/Terminal.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

bool StderrIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

void MakeStdoutBinary()
{
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}
