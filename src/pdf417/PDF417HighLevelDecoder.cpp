// High-level decoding of PDF417 data codewords.
#include "pdf417/PDF417HighLevelDecoder.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "pdf417/ReaderPDF417.h"

namespace {

// Turns PDF417 codewords into bytes and macro fields. DecodeCodewords takes the length from the
// first codeword, allocates the buffers and puts an end marker behind the data; the loops below
// have no other bound, so the marker must be in place before they run. DecodeCompaction then walks
// the codewords as a state machine over the compaction modes, collecting numeric and byte
// codewords in groups that go through LimbNumber arithmetic. If it stops on 928, DecodeMacroBlock
// reads what follows and calls DecodeCompaction again for each text field.
enum TextSubMode { Upper = 0, Lower = 1, Mixed = 2, Punctuation = 3 };

// A byte above 7 is the character; 0..7 a control: bits 0-1 the target sub-mode, bit 2 set
// for a one-character shift, clear for a latch.
constexpr uint8_t kLatchUpper = 0, kLatchLower = 1, kLatchMixed = 2, kLatchPunctuation = 3;
constexpr uint8_t kShiftUpper = 4, kShiftPunctuation = 7;

// Rows follow TextSubMode, columns the values 0..29. The two zeros at the end of each row are
// padding no lookup reaches, since v / 30 and v % 30 stay below 30 for a data codeword. The
// smallest character, tab, is 9, so no character can be taken for a control.
constexpr uint8_t kTextTable[4][32] = {
    {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
     'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', ' ', kLatchLower, kLatchMixed, kShiftPunctuation, 0, 0},
    {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p',
     'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', ' ', kShiftUpper, kLatchMixed, kShiftPunctuation, 0, 0},
    {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '&', '\r', '\t', ',', ':', '#',
     '-', '.', '$', '/', '+', '%', '*', '=', '^', kLatchPunctuation, ' ', kLatchLower, kLatchUpper,
     kShiftPunctuation, 0, 0},
    {';', '<', '>', '@', '[', '\\', ']', '_', '`', '~', '!', '\r', '\t', ',', ':', '\n',
     '-', '.', '$', '/', '"', '|', '*', '(', ')', '?', '{', '}', '\'', kLatchUpper, 0, 0},
};

// The two byte modes differ in how a last group of exactly five codewords is read: five single
// bytes after 901, six packed bytes after 924.
enum class Mode { Text, Byte901, Byte924, Numeric };

// The end marker 999 fails this test too, so a loop that runs while it holds cannot pass the end
// of the data.
bool IsDataCodeword(int v) { return v >= 0 && v < 900; }

// Decimal text to int, saturating at the largest int.
int32_t DecimalToInt(const char* text, int length)
{
    int64_t value = 0;
    for (int i = 0; i < length; ++i) {
        value = value * 10 + (text[i] - '0');
        // Checking after every digit keeps value within 32 bits before the next multiplication, so
        // the 64-bit product cannot overflow however long the text is. Empty text gives 0.
        if (value > INT32_MAX)
            return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

} // namespace

// Horner's scheme: the number so far is multiplied by 900 and the next digit added, so {1, 624}
// gives 1 x 900 + 624 = 1524. Digits must already be in 0..899; both callers check that first.
int LoadBase900Digits(int count, const int* digits, LimbNumber* number)
{
    for (int& limb : number->limb)
        limb = 0;
    if (count <= 0)
        return 1;
    number->limb[0] = digits[0];
    for (int d = 1; d < count; ++d) {
        int64_t carry = digits[d];
        for (int& limb : number->limb) {
            // At most 65535 x 900 + 899, so the carry into the next limb stays below 900.
            const int64_t t = int64_t(limb) * 900 + carry;
            limb = static_cast<int>(t % 65536);
            carry = t / 65536;
        }
        // A carry out of the top limb means 2^160 or more. A full numeric group of 15 digits stays
        // below 2^148 and cannot get here.
        if (carry != 0)
            return 0;
    }
    return 1;
}

int ExtractDigits(LimbNumber* number, int* count, uint8_t* digits, int base)
{
    *count = 0;
    for (;;) {
        bool zero = true;
        for (int limb : number->limb)
            zero = zero && limb == 0;
        if (zero)
            return 1;
        // Tested before the write, so a 46th digit is never stored. 900^15 has 45 decimal digits,
        // so a full numeric group just fits.
        if (*count >= 45)
            return 0;
        int64_t remainder = 0;
        // Long division from the top limb down. The remainder is below base, so each quotient fits
        // its 16-bit limb again; 1524 by 10 leaves 152 and yields the digit 4.
        for (int i = 9; i >= 0; --i) {
            const int64_t t = remainder * 65536 + number->limb[i];
            number->limb[i] = static_cast<int>(t / base);
            remainder = t % base;
        }
        digits[(*count)++] = static_cast<uint8_t>(remainder);
    }
}

int Base900ToDecimal(int count, const int* digits, int* length, char* text)
{
    *length = 0;
    for (int i = 0; i < count; ++i) {
        // Macro fields pass raw codewords that may include control codewords, so the range is
        // checked here and not left to the caller.
        if (!IsDataCodeword(digits[i]))
            return 0;
    }
    LimbNumber number;
    if (!LoadBase900Digits(count, digits, &number))
        return 0;
    uint8_t decimal[45];
    int n = 0;
    if (!ExtractDigits(&number, &n, decimal, 10))
        return 0;
    // Every numeric group starts with the 1 the encoder puts in front; without it the
    // codewords are no numeric group (and a value of 0 has no digits at all).
    if (n == 0 || decimal[n - 1] != 1)
        return 0;
    // The digits are stored lowest first, so they are read downwards from just below the leading
    // 1. That 1 is what preserves leading zeros: {1, 100} is 1000 and becomes "000".
    for (int i = n - 2; i >= 0; --i)
        text[(*length)++] = static_cast<char>('0' + decimal[i]);
    return 1;
}

int Base900ToBytes(const int* digits, uint8_t* bytes)
{
    for (int i = 0; i < 5; ++i) {
        if (!IsDataCodeword(digits[i]))
            return 0;
    }
    LimbNumber number;
    if (!LoadBase900Digits(5, digits, &number))
        return 0;
    uint8_t base256[45];
    int n = 0;
    // 900^5 is about twice 2^48, so five valid digits can still need a seventh byte.
    if (!ExtractDigits(&number, &n, base256, 256) || n > 6)
        return 0;
    // n counts the significant bytes only, so the front is filled with zeros: {0, 0, 0, 1, 0} is
    // 900 = 3 x 256 + 132, n is 2, and the bytes are 0, 0, 0, 0, 3, 132.
    for (int i = 0; i < 6; ++i)
        bytes[i] = i < 6 - n ? 0 : base256[5 - i];
    return 1;
}

int DecodeCompaction(const int** position, uint8_t** output, int* length, const uint8_t* outputEnd,
                     PDF417DecodeResult* eciSink)
{
    const int* p = *position;
    uint8_t* out = *output;
    uint8_t* const begin = out;
    Mode mode = Mode::Text;
    // current is the sub-mode for the next value, ret the one in force once a shift has been used
    // up. They differ only while a shift is pending.
    int current = Upper, ret = Upper;
    int group[15];
    int groupCount = 0;
    int result = 1;

    auto emit = [&](int byte) {
        if (out >= outputEnd)
            return false;
        *out++ = static_cast<uint8_t>(byte);
        return true;
    };
    auto emitSingleBytes = [&]() {
        for (int i = 0; i < groupCount; ++i) {
            // Bytes ahead of a value above 255 have already been written when this fails.
            if (group[i] > 255 || !emit(group[i]))
                return false;
        }
        return true;
    };
    auto emitSixBytes = [&]() {
        uint8_t bytes[6];
        if (!Base900ToBytes(group, bytes))
            return false;
        for (uint8_t b : bytes) {
            if (!emit(b))
                return false;
        }
        return true;
    };
    auto flushNumeric = [&]() {
        if (groupCount == 0)
            return true;
        char text[45];
        int n = 0;
        if (!Base900ToDecimal(groupCount, group, &n, text))
            return false;
        for (int i = 0; i < n; ++i) {
            if (!emit(text[i]))
                return false;
        }
        return true;
    };
    // The group pending when a control codeword ends the data of the current mode.
    auto flushGroup = [&]() {
        // Text mode keeps nothing in group, so there is nothing to write for it.
        bool ok = true;
        if (mode == Mode::Numeric)
            ok = flushNumeric();
        else if (mode == Mode::Byte901)
            ok = emitSingleBytes();
        else if (mode == Mode::Byte924)
            ok = groupCount == 5 ? emitSixBytes() : emitSingleBytes();
        groupCount = 0;
        return ok;
    };

    for (;;) {
        const int v = *p;
        if (IsDataCodeword(v)) {
            ++p;
            bool ok = true;
            switch (mode) {
            case Mode::Text:
                // A codeword holds two values: 63 is 2 x 30 + 3, "CD" in upper case. 810 is 27 x
                // 30 + 0, a latch to lower case and then 'a'.
                for (int value : {v / 30, v % 30}) {
                    const uint8_t entry = kTextTable[current][value];
                    if (entry > 7) {
                        ok = ok && emit(entry);
                        current = ret;
                    } else if (entry & 4) {
                        // ret is left alone, so the next character brings the old sub-mode back.
                        current = entry & 3;
                    } else {
                        current = ret = entry & 3;
                    }
                }
                break;
            case Mode::Numeric:
                group[groupCount++] = v;
                if (groupCount == 15) {
                    ok = flushNumeric();
                    groupCount = 0;
                }
                break;
            case Mode::Byte901:
            case Mode::Byte924:
                // A full group waits until a sixth codeword arrives, because the last five may
                // have to be read singly. Ten codewords give 6 + 5 = 11 bytes after 901, but 12
                // after 924.
                if (groupCount == 5) {
                    ok = emitSixBytes();
                    groupCount = 0;
                }
                group[groupCount++] = v;
                break;
            }
            if (!ok) {
                result = 0;
                break;
            }
            continue;
        }
        if (v == 913 && mode == Mode::Text) {
            // Byte shift: the next codeword is one byte; a pending shift is dropped.
            const int next = p[1];
            ++p;
            if (next == PDF417EndMarker)
                continue;
            if (next < 0 || next > 255 || !emit(next)) {
                result = 0;
                break;
            }
            ++p;
            current = ret;
            continue;
        }
        // Any control codeword closes the group, even one that is then skipped. An ECI position
        // therefore counts all bytes of the data before it.
        if (!flushGroup()) {
            result = 0;
            break;
        }
        // p is not advanced, so the caller can see which codeword ended the data.
        if (v == 922 || v == 923 || v == 928 || v == PDF417EndMarker)
            break;
        if (v == 925 || v == 926 || v == 927) {
            // An ECI designator: its value codewords give the assignment number and are no
            // data of the current mode. 927 n names 0..899, 926 a b names (a + 1) x 900 + b,
            // 925 n names 810900 + n.
            const int valueCount = v == 926 ? 2 : 1;
            bool complete = true;
            // The test of complete comes first, so p[2] is not read when p[1] is already the end
            // marker.
            for (int i = 1; i <= valueCount; ++i)
                complete = complete && IsDataCodeword(p[i]);
            if (!complete) {
                result = 0;
                break;
            }
            const int number = v == 927 ? p[1] : v == 926 ? (p[1] + 1) * 900 + p[2] : 810900 + p[1];
            if (eciSink) {
                eciSink->ecis[eciSink->eciCount].position = static_cast<int32_t>(out - begin);
                eciSink->ecis[eciSink->eciCount].number = number;
                ++eciSink->eciCount;
            }
            // Mode, sub-mode and a pending shift carry on unchanged after the designator.
            p += 1 + valueCount;
            continue;
        }
        ++p;
        if (v == 900) {
            mode = Mode::Text;
            current = ret = Upper;
        } else if (v == 901) {
            mode = Mode::Byte901;
        } else if (v == 924) {
            mode = Mode::Byte924;
        } else if (v == 902) {
            mode = Mode::Numeric;
        }
        // Everything else is skipped on its own.
    }
    *position = p;
    *output = out;
    *length = static_cast<int>(out - begin);
    return result;
}

int DecodeMacroBlock(const int* p, PDF417DecodeResult* area)
{
    area->macroFlags = PDF417MacroRead | PDF417MacroOpen;
    int n = 0;
    while (p[n] != PDF417EndMarker)
        ++n;
    // Two codewords hold the segment index, and at least one more must follow.
    if (n <= 2)
        return 0;
    // One buffer holds the file ID codewords and, behind them, the text fields; the pointers in
    // area lead into it and end with it. Four bytes per codeword suffice, as text, byte and
    // numeric data yield fewer than three per codeword.
    void* buffer = std::malloc(sizeof(int) * size_t(n));
    if (!buffer)
        return 0;
    area->macroBuffer = buffer;

    char text[45];
    int length = 0;
    // Index 5 arrives as 111, 105: 111 x 900 + 105 = 100005, and without the leading 1 "00005".
    if (Base900ToDecimal(2, p, &length, text))
        area->segmentIndex = DecimalToInt(text, length);
    else
        area->macroFlags |= PDF417MacroSkipped;

    int i = 2;
    int* fileId = static_cast<int*>(buffer);
    int idLength = 0;
    while (IsDataCodeword(p[i]))
        fileId[idLength++] = p[i++];
    area->fileId = fileId;
    area->fileIdLength = idLength;
    uint8_t* next = reinterpret_cast<uint8_t*>(fileId + idLength);
    // One byte stays free for the last field's terminating 0.
    const uint8_t* const textEnd = static_cast<uint8_t*>(buffer) + sizeof(int) * size_t(n) - 1;

    auto skipData = [&]() {
        area->macroFlags |= PDF417MacroSkipped;
        while (IsDataCodeword(p[i]))
            ++i;
    };

    for (;;) {
        const int v = p[i];
        if (v == 922) {
            area->macroFlags |= PDF417MacroLastSegment;
            area->macroFlags &= ~PDF417MacroOpen;
            return 1;
        }
        if (v == PDF417EndMarker) {
            area->macroFlags &= ~PDF417MacroOpen;
            return 1;
        }
        // This also catches data codewords left over behind a numeric field of fixed length.
        if (v != 923) {
            ++i;
            skipData();
            continue;
        }
        const int field = p[i + 1];
        if (field == PDF417EndMarker) {
            area->macroFlags &= ~PDF417MacroOpen;
            return 1;
        }
        if (!IsDataCodeword(field)) {
            // No field number: the 923 alone is skipped.
            area->macroFlags |= PDF417MacroSkipped;
            ++i;
            continue;
        }
        if (field == 0 || field == 3 || field == 4) {
            char* start = reinterpret_cast<char*>(next);
            // Each text field starts afresh in upper-case text mode, whatever mode the previous
            // one ended in.
            const int* q = p + i + 2;
            int written = 0;
            if (!DecodeCompaction(&q, &next, &written, textEnd))
                return 0;
            *next++ = 0;
            if (field == 0) {
                area->fileName = start;
                area->macroFlags |= PDF417MacroFileName;
            } else if (field == 3) {
                area->sender = start;
                area->macroFlags |= PDF417MacroSender;
            } else {
                area->addressee = start;
                area->macroFlags |= PDF417MacroAddressee;
            }
            i = static_cast<int>(q - p);
            continue;
        }
        if (field <= 6) {
            const int count = field == 2 ? 6 : 4;
            // Looking for the marker first keeps both the conversion and the step over the field
            // from running past the end.
            for (int k = 0; k < count; ++k) {
                if (p[i + 2 + k] == PDF417EndMarker) {
                    area->macroFlags &= ~PDF417MacroOpen;
                    return 1;
                }
            }
            if (Base900ToDecimal(count, p + i + 2, &length, text)) {
                const int32_t value = DecimalToInt(text, length);
                if (field == 1) {
                    area->segmentCount = value;
                    area->macroFlags |= PDF417MacroSegmentCount;
                } else if (field == 2) {
                    area->timeStamp = value;
                    area->macroFlags |= PDF417MacroTimeStamp;
                } else if (field == 5) {
                    area->fileSize = value;
                    area->macroFlags |= PDF417MacroFileSize;
                } else {
                    area->checksum = value;
                    area->macroFlags |= PDF417MacroChecksum;
                }
            } else {
                area->macroFlags |= PDF417MacroSkipped;
            }
            i += 2 + count;
            continue;
        }
        i += 2;
        skipData();
    }
}

bool ReaderPDF417::DecodeCodewords(int* codewords, PDF417DecodeResult* area, int dataLimit)
{
    if (!codewords || !area)
        return false;
    PDF417ReleaseDecodeResult(area);
    area->macroFlags = 0;
    area->segmentIndex = 0;
    area->fileIdLength = 0;
    area->segmentCount = 0;
    area->timeStamp = 0;
    area->fileSize = 0;
    area->checksum = 0;

    int length = codewords[0];
    // Without data codewords the length descriptor is itself a check codeword, and the end
    // marker would land beyond the array.
    if (length <= 0 || dataLimit < 1)
        return false;
    // The marker is written at codewords[length], so the array must be writable up to index
    // dataLimit.
    if (length > dataLimit)
        length = dataLimit;

    // The densest case is numeric, 44 digits from 15 codewords, so three bytes per codeword are
    // enough; one more is added for the terminating 0.
    const size_t capacity = 3 * size_t(length);
    area->data = static_cast<uint8_t*>(std::malloc(capacity + 1));
    if (!area->data)
        return false;
    area->data[0] = 0;
    // Every ECI designator takes at least two codewords.
    area->ecis = static_cast<PDF417Eci*>(std::malloc(sizeof(PDF417Eci) * (size_t(length) / 2 + 1)));
    if (!area->ecis)
        return false;
    if (length > 1 && codewords[1] == 921)
        return false;

    // The marker overwrites a codeword that belongs to the caller. No return may be added before
    // it is put back below.
    const int saved = codewords[length];
    codewords[length] = PDF417EndMarker;
    const int* position = codewords + 1;
    uint8_t* out = area->data;
    int written = 0;
    bool ok = DecodeCompaction(&position, &out, &written, area->data + capacity, area) != 0;
    if (ok) {
        area->dataLength = written;
        area->data[written] = 0;
        // A stop on 922 or 923 here ends the message successfully, and the codewords behind it are
        // not read.
        if (*position == 928)
            ok = DecodeMacroBlock(position + 1, area) != 0;
    }
    codewords[length] = saved;
    return ok;
}
