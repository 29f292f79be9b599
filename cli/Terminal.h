#pragma once

// Whether stderr is a terminal, where a progress bar may be drawn (Terminal_posix.cpp,
// Terminal_win.cpp).
bool StderrIsTerminal();
