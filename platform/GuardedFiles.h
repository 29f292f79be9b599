#pragma once

// The table of paths that the temporary-file guards hold, shared by the portable part of the
// guard (TemporaryFileGuard.cpp) and the stop handlers of each platform.
namespace platform {
namespace guarded_files {

// Set by each platform: the stop handlers, set when the first guard starts and put back when
// the last ends (both under the guards' lock, never from a handler).
void InstallStopHandlers();
void RestoreStopHandlers();
// Removes one path; called from a stop handler, so it must be async-signal-safe.
void RemoveNow(const char* path);

// From a stop handler: removes every guarded path, each once; async-signal-safe.
void RemoveAllNow();

}  // namespace guarded_files
}  // namespace platform
