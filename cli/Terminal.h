#pragma once

// Whether stderr is a terminal, where a progress bar may be drawn (Terminal_posix.cpp,
// Terminal_win.cpp).
bool StderrIsTerminal();

// Makes stdout carry bytes unchanged (on Windows, no "\r\n" for a '\n'), for output that is a
// file's bytes.
void MakeStdoutBinary();
