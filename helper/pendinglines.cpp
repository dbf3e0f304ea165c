// Waiting request lines and aborted ids; see pendinglines.h.
#include "pendinglines.h"

#include <cstdlib>
#include <cstring>

namespace helper {

// Keeps a first-in, first-out queue of text lines packed end to end in one growing buffer, and a
// small ring of ids. Dropping a line only moves the start forward; the gap is closed when a later
// line needs the room. Reading the oldest line and dropping it are separate calls.
PendingLines Pending;
AbortedIds Aborted;

bool QueuePendingLine(const char *line)
{
    // The closing zero is counted and stored too, since it is all that separates one line from the
    // next.
    const size_t need = std::strlen(line) + 1;
    if (Pending.end + need > Pending.capacity && Pending.start > 0) {
        std::memmove(Pending.text, Pending.text + Pending.start, Pending.end - Pending.start);
        Pending.end -= Pending.start;
        Pending.start = 0;
    }
    if (Pending.end + need > Pending.capacity) {
        size_t capacity = Pending.capacity ? Pending.capacity : kPendingStartBytes;
        while (capacity < Pending.end + need)
            capacity *= 2;
        // Tested before realloc, so a refusal leaves the queued lines in place. Capacity doubles
        // from 16384: a need of 20000 bytes takes 32768.
        if (capacity > kPendingLimitBytes)
            return false;
        char *grown = static_cast<char *>(std::realloc(Pending.text, capacity));
        if (!grown)
            return false;
        Pending.text = grown;
        Pending.capacity = capacity;
    }
    std::memcpy(Pending.text + Pending.end, line, need);
    Pending.end += need;
    ++Pending.count;
    return true;
}

const char *OldestPendingLine()
{
    return Pending.count > 0 ? Pending.text + Pending.start : nullptr;
}

void DropOldestPendingLine()
{
    if (Pending.count == 0)
        return;
    Pending.start += std::strlen(Pending.text + Pending.start) + 1;
    // An empty queue returns to offset 0, so the next line needs no memmove.
    if (--Pending.count == 0)
        Pending.start = Pending.end = 0;
}

void ClearPendingLines()
{
    std::free(Pending.text);
    Pending = PendingLines {};
}

void RememberAbortedId(int id)
{
    Aborted.ids[Aborted.next] = id;
    Aborted.next = (Aborted.next + 1) % kAbortedIdSlots;
}

bool TakeAbortedId(int id)
{
    for (int &slot : Aborted.ids)
        if (slot != 0 && slot == id) {
            slot = 0;
            return true;
        }
    return false;
}

} // namespace helper
