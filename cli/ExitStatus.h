#pragma once

// Exit statuses of every subcommand.
constexpr int kExitOk = 0;           // everything asked for was done; verify: the archive is clean
constexpr int kExitSomeFailed = 1;   // some entries failed or were skipped; verify: problems found
constexpr int kExitBadUsage = 2;     // bad command line, or an archive that cannot be read or made
