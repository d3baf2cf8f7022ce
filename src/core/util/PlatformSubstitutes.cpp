// Platform substitutes: the desktop system calls reduced to their "nothing available" answers.
#include "core/util/PlatformSubstitutes.h"

#include <cstdio>
#include <cstring>

// Each function answers with a fixed value or hands back its own argument and keeps no state,
// except IntegerToText, which really formats its number.
int64_t* ReadTimerFrequency(int64_t* counter)
{
    if (counter)
        *counter = 0;
    return counter;
}

int64_t* ReadTimerCount(int64_t* counter)
{
    if (counter)
        *counter = 0;
    return counter;
}

int32_t QueryObjectKind(PlatformHandle) { return 7; }

int32_t QueryBitmapHeader(PlatformHandle, int32_t, Bitmap*) { return 0; }

int32_t QueryBitmapBits(PlatformHandle, int32_t, void*) { return 0; }

void* AllocateGlobalBlock(int32_t, int32_t) { return nullptr; }

void* LockGlobalBlock(void* block) { return block; }

void UnlockGlobalBlock(void*) {}

PlatformHandle CreateBitmapHandle(int32_t, int32_t, int32_t, int32_t, const void*)
{
    return nullptr;
}

int32_t IntegerToText(int32_t value, char* buffer, int32_t bufferSize, int32_t)
{
    if (!buffer || bufferSize < 1)
        return 0;
    // snprintf cuts the digits to fit and still ends them with a NUL, so strlen gives the stored
    // length: 12345 in a 4-byte buffer becomes "123" and returns 3.
    std::snprintf(buffer, static_cast<size_t>(bufferSize), "%d", static_cast<int>(value));
    return static_cast<int32_t>(std::strlen(buffer));
}
