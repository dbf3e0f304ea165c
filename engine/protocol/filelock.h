// Files that several processes of one user share (learning files, the helper's cache): a per-user
// lock file (flock, mode 0600) serialises their readers and writers, and a file is replaced by
// writing it under a temporary name, syncing it and renaming it, so a crash leaves the old file or
// the new one, never a torn one.
#pragma once

#include <cstddef>

namespace engine {

// Takes the exclusive lock of the lock file at path (created when missing); the descriptor, or -1
// after ten failed attempts (each failure is reported as an "info string" line). The file is opened
// anew each time: a descriptor inherited through fork would share its lock with the parent.
int TakeFileLock(const char *path);
void ReleaseFileLock(int fd);

// Writes the parts one after another into path's temporary sibling, syncs it and renames it over
// path; false (path untouched, the temporary removed) when any step fails.
bool ReplaceFile(const char *path, const void *const *parts, const size_t *sizes, int count);

} // namespace engine
