// Turns corrected PDF417 data codewords into bytes: text, byte and numeric compaction and
// the macro control block. Every decoder stops at the end marker 999.
#pragma once

#include <cstdint>

#include "pdf417/PDF417DecodeResult.h"

constexpr int PDF417EndMarker = 999;

// An unsigned 160-bit number: 10 limbs of 16 bits, least significant first.
struct LimbNumber {
    int limb[10];
};

// Decodes from *position (text mode, upper case first) into *output, at most up to
// outputEnd, until 922, 923, 928 or the end marker; *position then rests on that codeword
// and *output after the last byte written, *length holds the bytes written. 0 for an ECI
// without its value codewords or a value no encoder writes (a byte above 255, a numeric group
// without its leading 1). ECI designators are appended to eciSink's list (room for one per two
// codewords of the data), their positions counted from the first byte of this call; with no
// sink they are only stepped over.
int DecodeCompaction(const int** position, uint8_t** output, int* length, const uint8_t* outputEnd,
                     PDF417DecodeResult* eciSink = nullptr);

// The macro control block from the codeword after 928; 1, or 0 when it is too short or an
// allocation or a text field fails.
int DecodeMacroBlock(const int* codewords, PDF417DecodeResult* decodeArea);

// count base-900 digits, most significant first, to decimal text without the leading 1 that
// numeric compaction puts in front of every group; text needs 45 bytes. 0 for a digit above
// 899, a value without that leading 1, or an overflow.
int Base900ToDecimal(int count, const int* digits, int* length, char* text);

// 5 base-900 digits to 6 bytes, most significant first. 0 for a digit above 899 or a value
// of 2^48 or more (6 bytes cannot hold it).
int Base900ToBytes(const int* digits, uint8_t* bytes);

// 0 when the value does not fit into 160 bits.
int LoadBase900Digits(int count, const int* digits, LimbNumber* number);

// Remainders of repeated division by base (10 or 256), least significant first, into
// digits (45 bytes); 0 when 45 digits do not suffice. Consumes number.
int ExtractDigits(LimbNumber* number, int* count, uint8_t* digits, int base);
