// Stand-ins for the desktop operating-system calls of the image and timing code (timers,
// bitmap handles, global memory, integer formatting). On this platform they do nothing or
// report nothing, so their callers take their fallback paths: timer frequencies read 0,
// bitmap handles yield no header and no bits, global blocks are never allocated.
#pragma once

#include <cstdint>

struct Bitmap;

using PlatformHandle = void*;

// Both set *counter to 0 (nothing for null) and return the pointer.
int64_t* ReadTimerFrequency(int64_t* counter);
int64_t* ReadTimerCount(int64_t* counter);

// Every object counts as a bitmap (kind 7).
int32_t QueryObjectKind(PlatformHandle handle);
// No header and no bits can be read: both return 0 bytes.
int32_t QueryBitmapHeader(PlatformHandle handle, int32_t byteCount, Bitmap* out);
int32_t QueryBitmapBits(PlatformHandle handle, int32_t byteCount, void* buffer);

void* AllocateGlobalBlock(int32_t flags, int32_t size); // always null
void* LockGlobalBlock(void* block);                     // returns its argument
void UnlockGlobalBlock(void* block);                    // does nothing
PlatformHandle CreateBitmapHandle(int32_t width, int32_t height, int32_t planes,
                                  int32_t bitsPerPixel, const void* rows); // always null

// Writes value in decimal into buffer, never more than bufferSize bytes with the NUL; returns
// the length written (0 for a null buffer or a size below 1). The radix is not used.
int32_t IntegerToText(int32_t value, char* buffer, int32_t bufferSize, int32_t radix);
