// Decoding of an Aztec data bit stream (stuffed bits already removed) into bytes through the
// Upper, Lower, Mixed, Punct and Digit modes, binary shift and FLG(n).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/ecc/BitStream.h"
#include "core/result/BarcodeResult.h"

// Byte output over an input bit stream that it does not own.
class DecoderBinaryStream {
public:
    explicit DecoderBinaryStream(BitStream* stream);
    virtual ~DecoderBinaryStream();
    DecoderBinaryStream(const DecoderBinaryStream&) = delete;
    DecoderBinaryStream& operator=(const DecoderBinaryStream&) = delete;

    // A zeroed output of `size` bytes; no output for size <= 0 or when it cannot be had.
    int AllocateOutput(int size);
    // 0 when the output already holds its capacity, else appends and returns 1.
    int AppendByte(uint8_t value);
    uint8_t ByteAt(int i) const { return i >= 0 && i < length ? output[i] : 0; }
    const uint8_t* Data() const { return output.get(); }
    int Length() const { return length; }

protected:
    BitStream* stream;
    std::unique_ptr<uint8_t[]> output;
    int32_t length = 0;
    int32_t capacity = 0;
};

class DecoderAztec : public DecoderBinaryStream {
public:
    enum Mode { Upper = 0, Lower = 1, Mixed = 2, Punct = 3, Digit = 4, End = 5 };
    // Result codes of Decode.
    enum Result { Ok = 0, ReadPastEnd = 2, OutputFull = 3, ShortPayload = 4, BadFlag = 6, BadEci = 7, BadHeader = 8 };

    explicit DecoderAztec(BitStream* stream);
    ~DecoderAztec() override;

    int Decode();
    int GetMode() const { return mode; }
    // After a successful Decode: each ECI designator as {offset of its data, 4, ECI number},
    // preceded by {0, 7, 0} when a structured-append header was removed from the data.
    const std::vector<ModeTransition>& Transitions() const { return transitions; }

private:
    int DecodeCodes();
    int StripStructuredAppend();
    int Read(int bits, uint32_t* out);
    // One code word of bits; false with *status Ok and mode End when the data has run out,
    // false with the failure in *status when the read fails.
    bool ReadCode(int bits, uint32_t* code, int* status);
    int Append(uint8_t value) { return AppendByte(value) ? Ok : OutputFull; }
    int DecodeUpper();
    int DecodeLower();
    int DecodeMixed();
    int DecodePunct();
    int DecodeDigit();
    int DecodePunctShift();
    int DecodeUpperShift();
    int DecodeBinaryShift();
    int DecodeFlag();

    int32_t mode = Upper;
    std::vector<ModeTransition> transitions;
};
