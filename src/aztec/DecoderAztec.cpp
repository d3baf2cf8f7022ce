// Aztec character-mode decoding: one handler per mode, each reading one code per call.
#include "aztec/DecoderAztec.h"

#include <algorithm>
#include <new>

#include "aztec/AztecTables.h"

DecoderBinaryStream::DecoderBinaryStream(BitStream* stream) : stream(stream) {}

DecoderBinaryStream::~DecoderBinaryStream() = default;

int DecoderBinaryStream::AllocateOutput(int size)
{
    output.reset();
    length = 0;
    capacity = 0;
    if (size <= 0)
        return 0;
    output.reset(new (std::nothrow) uint8_t[size]());
    if (!output)
        return 0;
    capacity = size;
    return 1;
}

int DecoderBinaryStream::AppendByte(uint8_t value)
{
    if (length >= capacity)
        return 0;
    output[length++] = value;
    return 1;
}

DecoderAztec::DecoderAztec(BitStream* stream) : DecoderBinaryStream(stream)
{
    if (stream && stream->GetByteCount() >= 1)
        AllocateOutput(4 * stream->GetByteCount());
}

DecoderAztec::~DecoderAztec() = default;

int DecoderAztec::Read(int bits, uint32_t* out)
{
    return stream->ReadBits(bits, out) ? Ok : ReadPastEnd;
}

int DecoderAztec::Decode()
{
    mode = Upper;
    transitions.clear();
    if (!stream)
        return ReadPastEnd;
    // M/L U/L as the first two codes announce a structured-append header.
    uint32_t lead = 0;
    const bool structuredAppend = stream->PeekBits(10, &lead) && lead == ((29u << 5) | 29u);
    if (structuredAppend)
        stream->ReadBits(10, &lead);
    const int result = DecodeCodes();
    if (result != Ok || !structuredAppend)
        return result;
    return StripStructuredAppend();
}

int DecoderAztec::StripStructuredAppend()
{
    // Header: an optional message ID between two spaces, then the symbol's position and the
    // symbol count as letters A (1) to Z (26). It is not part of the symbol's data.
    int start = 0;
    if (length > 0 && output[0] == ' ') {
        start = 1;
        while (start < length && output[start] != ' ')
            ++start;
        if (start == length)
            return BadHeader;
        ++start;
    }
    if (start + 2 > length)
        return BadHeader;
    const uint8_t position = output[start], total = output[start + 1];
    if (position < 'A' || position > 'Z' || total < 'A' || total > 'Z' || position > total)
        return BadHeader;
    const int header = start + 2;
    std::copy(output.get() + header, output.get() + length, output.get());
    length -= header;
    for (ModeTransition& t : transitions)
        t.position = t.position > header ? t.position - header : 0;
    transitions.insert(transitions.begin(), ModeTransition{0, 7, 0});
    return Ok;
}

int DecoderAztec::DecodeCodes()
{
    while (stream->GetBitsLeft() > 3) {
        int result = Ok;
        switch (mode) {
        case Upper: result = DecodeUpper(); break;
        case Lower: result = DecodeLower(); break;
        case Mixed: result = DecodeMixed(); break;
        case Punct: result = DecodePunct(); break;
        case Digit: result = DecodeDigit(); break;
        default: break;
        }
        if (result != Ok)
            return result;
        if (mode == End)
            return Ok;
    }
    mode = End;
    return Ok;
}

bool DecoderAztec::ReadCode(int bits, uint32_t* code, int* status)
{
    // Fewer bits than a code word are the pad at the end of the data.
    if (stream->GetBitsLeft() < bits) {
        mode = End;
        *status = Ok;
        return false;
    }
    *status = Read(bits, code);
    return *status == Ok;
}

int DecoderAztec::DecodeUpper()
{
    // Mode already is Upper, so the shift's reading (which latches Upper before a binary
    // shift) reads the same.
    return DecodeUpperShift();
}

int DecoderAztec::DecodeLower()
{
    uint32_t code = 0;
    int status = Ok;
    if (!ReadCode(5, &code, &status))
        return status;
    switch (code) {
    case 0: return DecodePunctShift();
    case 28: return DecodeUpperShift();
    case 29: mode = Mixed; return Ok;
    case 30: mode = Digit; return Ok;
    case 31: return DecodeBinaryShift();
    default: return Append(kAztecLower[code]);
    }
}

int DecoderAztec::DecodeMixed()
{
    uint32_t code = 0;
    int status = Ok;
    if (!ReadCode(5, &code, &status))
        return status;
    switch (code) {
    case 0: return DecodePunctShift();
    case 28: mode = Lower; return Ok;
    case 29: mode = Upper; return Ok;
    case 30: mode = Punct; return Ok;
    case 31: return DecodeBinaryShift();
    default: return Append(kAztecMixed[code]);
    }
}

int DecoderAztec::DecodePunct()
{
    // A code in Punct mode reads as one after a punct shift: 31 latches Upper, 0 is a flag.
    return DecodePunctShift();
}

int DecoderAztec::DecodeDigit()
{
    uint32_t code = 0;
    int status = Ok;
    if (!ReadCode(4, &code, &status))
        return status;
    switch (code) {
    case 0: return DecodePunctShift();
    case 14: mode = Upper; return Ok;
    case 15: return DecodeUpperShift();
    default: return Append(kAztecDigit[code]);
    }
}

int DecoderAztec::DecodePunctShift()
{
    uint32_t code = 0;
    int status = Ok;
    if (!ReadCode(5, &code, &status))
        return status;
    if (code == 31) {
        mode = Upper;
        return Ok;
    }
    if (code == 0) {
        if (stream->GetBitsLeft() <= 2) {
            mode = End;
            return Ok;
        }
        return DecodeFlag();
    }
    if (int r = Append(kAztecPunct[code][0]))
        return r;
    return kAztecPunct[code][1] ? Append(kAztecPunct[code][1]) : Ok;
}

int DecoderAztec::DecodeUpperShift()
{
    uint32_t code = 0;
    int status = Ok;
    if (!ReadCode(5, &code, &status))
        return status;
    switch (code) {
    case 0: return DecodePunctShift();
    case 28: mode = Lower; return Ok;
    case 29: mode = Mixed; return Ok;
    case 30: mode = Digit; return Ok;
    case 31:
        // A binary shift reached through the upper shift ends in Upper mode: the shift has
        // taken Upper as the mode the binary run returns to.
        mode = Upper;
        return DecodeBinaryShift();
    default: return Append(kAztecUpper[code]);
    }
}

int DecoderAztec::DecodeBinaryShift()
{
    uint32_t count = 0;
    int status = Ok;
    if (!ReadCode(5, &count, &status))
        return status;
    const bool allOnesLength = count == 31;
    if (count == 0) {
        if (stream->GetBitsLeft() <= 10)
            return ShortPayload;
        if (int r = Read(11, &count))
            return r;
        count += 31;
    }
    if (static_cast<int64_t>(stream->GetBitsLeft()) < 8 * static_cast<int64_t>(count)) {
        // The pad bits after the last character are all 1; with 12-bit codewords up to 11 of
        // them read as B/S with the length 31 and nothing after it. That is the end of the
        // data, not a truncated binary run.
        const int left = stream->GetBitsLeft();
        uint32_t rest = 0;
        if (allOnesLength && left <= 6 && (left == 0 || (stream->PeekBits(left, &rest) && rest == (1u << left) - 1))) {
            mode = End;
            return Ok;
        }
        return ShortPayload;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        if (int r = Read(8, &value))
            return r;
        if (int r = Append(static_cast<uint8_t>(value)))
            return r;
    }
    return Ok;
}

int DecoderAztec::DecodeFlag()
{
    uint32_t n = 0;
    if (int r = Read(3, &n))
        return r;
    if (n == 7)
        return BadFlag;
    if (n >= 1) {
        // ECI designator: n Digit-mode digits. They are not data; the number marks where the
        // bytes of its character set start.
        if (stream->GetBitsLeft() < 4 * static_cast<int>(n))
            return ShortPayload;
        int32_t eci = 0;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t digit = 0;
            if (int r = Read(4, &digit))
                return r;
            if (digit < 2 || digit > 11)
                return BadEci;
            eci = eci * 10 + static_cast<int32_t>(digit - 2);
        }
        transitions.push_back(ModeTransition{length, 4, eci});
        return Ok;
    }
    // FNC1: in first position (or after one letter, or two digits, as an application
    // indicator) it marks the format and adds no separator.
    const bool leading = length == 0 || ((mode == Upper || mode == Lower) && length == 1) ||
                         (mode == Digit && length == 2);
    return leading ? Ok : Append(29);
}
