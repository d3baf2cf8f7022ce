// The decode area of one PDF417 symbol: decoded bytes, the macro control block fields and
// the decode confidence. The driver, the symbol decoding and the error correction pass it
// between them; data and macroBuffer are malloc'ed and owned by the area.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "core/geometry/Geometry.h"

// macroFlags bits
constexpr uint32_t PDF417MacroRead = 0x100;
constexpr uint32_t PDF417MacroFileName = 0x200;
constexpr uint32_t PDF417MacroSegmentCount = 0x400;
constexpr uint32_t PDF417MacroTimeStamp = 0x800;
constexpr uint32_t PDF417MacroSender = 0x1000;
constexpr uint32_t PDF417MacroAddressee = 0x2000;
constexpr uint32_t PDF417MacroFileSize = 0x4000;
constexpr uint32_t PDF417MacroChecksum = 0x8000;
constexpr uint32_t PDF417MacroSkipped = 0x10000;
constexpr uint32_t PDF417MacroLastSegment = 0x20000;
constexpr uint32_t PDF417MacroOpen = 0x100000;

// One ECI designator of the data: the assignment number and the offset in the decoded bytes
// where the data under it starts.
struct PDF417Eci {
    int32_t position;
    int32_t number;
};

struct PDF417DecodeResult {
    tagPOINT corners[4];
    float angle;
    int32_t dataLength;     // without the terminating 0
    uint8_t* data;          // decoded bytes and a 0 byte
    int32_t status;
    uint32_t macroFlags;
    void* macroBuffer;      // file id ints, then the text fields
    int32_t segmentIndex;
    int32_t fileIdLength;
    int32_t* fileId;        // inside macroBuffer
    char* fileName;         // inside macroBuffer
    int32_t segmentCount;
    int32_t timeStamp;
    char* sender;           // inside macroBuffer
    char* addressee;        // inside macroBuffer
    int32_t fileSize;
    int32_t checksum;
    int32_t confidence;
    PDF417Eci* ecis;        // malloc'ed, in data order
    int32_t eciCount;
};

// Frees data and macroBuffer and clears every pointer into them.
inline void PDF417ReleaseDecodeResult(PDF417DecodeResult* area)
{
    if (!area)
        return;
    std::free(area->data);
    std::free(area->macroBuffer);
    std::free(area->ecis);
    area->ecis = nullptr;
    area->eciCount = 0;
    area->data = nullptr;
    area->dataLength = 0;
    area->macroBuffer = nullptr;
    area->fileId = nullptr;
    area->fileName = nullptr;
    area->sender = nullptr;
    area->addressee = nullptr;
}
