// Request lines that arrive while a request runs wait here, oldest first, and ids aborted before
// their request started are remembered so that such a line leaves without effect.
#pragma once

#include <cstddef>

namespace helper {

constexpr size_t kPendingStartBytes = 16384;
// Past this many bytes of waiting lines a new request is refused with an error line.
constexpr size_t kPendingLimitBytes = size_t(32) << 20;
constexpr int kAbortedIdSlots = 32;

struct PendingLines
{
    char *text; // zero-terminated lines from start to end
    size_t capacity, start, end;
    int count;
};
extern PendingLines Pending;

struct AbortedIds
{
    int ids[kAbortedIdSlots]; // 0: a free slot
    int next; // the slot the next id goes to; the 33rd id overwrites slot 0
};
extern AbortedIds Aborted;

// False when the line does not fit under the limit (or memory is refused).
bool QueuePendingLine(const char *line);
// The oldest line (valid until the queue changes), or null.
const char *OldestPendingLine();
void DropOldestPendingLine();
void ClearPendingLines();

void RememberAbortedId(int id);
// True (and the slot freed) when the id was remembered.
bool TakeAbortedId(int id);

} // namespace helper
