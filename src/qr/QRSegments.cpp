// Data segments of a QR Code symbol: numeric, alphanumeric, byte and Kanji data, ECI, FNC1
// and structured-append headers, each recorded as a ModeTransition.
#include "qr/QRMatrix.h"

namespace {

// Walks a bit stream from its start, reading a 4-bit mode indicator and then the segment it
// announces, until a zero indicator appears or fewer than four bits remain. DecodeSegments picks
// the reader for each mode, and they all share one stream position, so a reader must consume
// exactly its own bits for the next indicator to line up. Payload bytes collect in text, while
// header segments set fields such as eci and gs1. A failed read or an out-of-range value ends the
// walk with false and leaves the text appended so far in place.
constexpr char kAlphanumeric[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
constexpr char kGroupSeparator = 29;

}  // namespace

bool QRMatrix::ReadBitsOrFail(int count, uint32_t& out)
{
    return stream.ReadBits(count, &out) == 1;
}

void QRMatrix::AppendByte(uint8_t byte)
{
    // Bytes beyond the limit are dropped without an error, so an over-long segment still consumes
    // its bits and later segments stay aligned.
    if (textLength < QRMaxTextLength)
        text[textLength++] = static_cast<char>(byte);
}

// The row is the mode value itself, so this is valid only for the four data modes, whose constants
// must run 0 to 3 in the table's order. The column is the version group: byte mode has an 8-bit
// count at version 9 and a 16-bit one at version 10.
int QRMatrix::CharacterCountBits(int mode) const
{
    static constexpr int kBits[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};
    const int group = version <= 9 ? 0 : version <= 26 ? 1 : 2;
    return kBits[mode][group];
}

void QRMatrix::AppendDataChar(char c, bool& pendingPercent)
{
    if (!gs1) {
        AppendByte(static_cast<uint8_t>(c));
        return;
    }
    // In GS1 data "%%" stands for a percent sign and a single '%' for the FNC1 separator.
    if (c == '%') {
        if (pendingPercent) {
            AppendByte('%');
            pendingPercent = false;
        } else {
            // The sign is held back until the next character settles its meaning: "A%%%B" yields
            // A, a percent sign, the separator, then B.
            pendingPercent = true;
        }
        return;
    }
    if (pendingPercent) {
        AppendByte(kGroupSeparator);
        pendingPercent = false;
    }
    AppendByte(static_cast<uint8_t>(c));
}

bool QRMatrix::DecodeNumeric()
{
    uint32_t count = 0;
    if (!ReadBitsOrFail(CharacterCountBits(QRModeNumeric), count))
        return false;
    uint32_t v = 0;
    // The count is in digits: 5 digits are one 10-bit group and one 7-bit group. Splitting each
    // group into separate digits keeps leading zeros, so the value 7 becomes 007.
    for (; count > 2; count -= 3) {
        // A group above 999 is not a valid encoding: the symbol is rejected rather than read
        // as some other digits.
        if (!ReadBitsOrFail(10, v) || v > 999)
            return false;
        AppendByte(static_cast<uint8_t>('0' + v / 100));
        AppendByte(static_cast<uint8_t>('0' + (v % 100) / 10));
        AppendByte(static_cast<uint8_t>('0' + v % 10));
    }
    if (count == 2) {
        if (!ReadBitsOrFail(7, v) || v > 99)
            return false;
        AppendByte(static_cast<uint8_t>('0' + v / 10));
        AppendByte(static_cast<uint8_t>('0' + v % 10));
    } else if (count == 1) {
        if (!ReadBitsOrFail(4, v) || v > 9)
            return false;
        AppendByte(static_cast<uint8_t>('0' + v));
    }
    return true;
}

bool QRMatrix::DecodeAlphanumeric()
{
    uint32_t count = 0;
    if (!ReadBitsOrFail(CharacterCountBits(QRModeAlphanumeric), count))
        return false;
    // Carried across groups, because the two signs of a "%%" may fall in different 11-bit values.
    bool pending = false;
    uint32_t v = 0;
    for (; count > 1; count -= 2) {
        // Eleven bits reach 2047 but only 2025 pairs exist; a larger value would index past the
        // last character. For example, 461 = 10 * 45 + 11 gives "AB".
        if (!ReadBitsOrFail(11, v) || v >= 45 * 45)
            return false;
        AppendDataChar(kAlphanumeric[v / 45], pending);
        AppendDataChar(kAlphanumeric[v % 45], pending);
    }
    if (count == 1) {
        if (!ReadBitsOrFail(6, v) || v >= 45)
            return false;
        AppendDataChar(kAlphanumeric[v], pending);
    }
    // A lone percent sign at the end of the segment has no following character to resolve it, and
    // the flag is local, so the separator is written here.
    if (gs1 && pending)
        AppendByte(kGroupSeparator);
    return true;
}

bool QRMatrix::DecodeByte()
{
    uint32_t count = 0;
    if (!ReadBitsOrFail(CharacterCountBits(QRModeByte), count))
        return false;
    uint32_t v = 0;
    for (; count > 0; --count) {
        if (!ReadBitsOrFail(8, v))
            return false;
        AppendByte(static_cast<uint8_t>(v));
    }
    return true;
}

bool QRMatrix::DecodeKanji()
{
    uint32_t count = 0;
    if (!ReadBitsOrFail(CharacterCountBits(QRModeKanji), count))
        return false;
    uint32_t v = 0;
    for (; count > 0; --count) {
        if (!ReadBitsOrFail(13, v))
            return false;
        // Undoes the packing of a two-byte character into 13 bits: 5951 gives 0x1EBF + 0x8140 =
        // 0x9FFF, and 5952 gives 0x1F00 + 0xC140 = 0xE040. The count is in characters, so each one
        // adds two bytes to the text.
        uint32_t w = ((v / 192) << 8) | (v % 192);
        w += v <= 5951 ? 0x8140 : 0xC140;  // the two Shift JIS ranges
        AppendByte(static_cast<uint8_t>(w >> 8));
        AppendByte(static_cast<uint8_t>(w & 0xFF));
    }
    return true;
}

// The leading bits give the length: 0 means 7 value bits follow, 10 means 14, 110 means 21, and
// 111 is rejected. The field eci changes only after a complete read.
bool QRMatrix::ReadEciDesignator()
{
    uint32_t bit = 0;
    uint32_t value = 0;
    if (!ReadBitsOrFail(1, bit))
        return false;
    if (bit == 0) {
        if (!ReadBitsOrFail(7, value))
            return false;
    } else {
        if (!ReadBitsOrFail(1, bit))
            return false;
        if (bit == 0) {
            if (!ReadBitsOrFail(14, value))
                return false;
        } else {
            if (!ReadBitsOrFail(1, bit) || bit != 0 || !ReadBitsOrFail(21, value))
                return false;
        }
    }
    eci = static_cast<int32_t>(value);
    return true;
}

bool QRMatrix::ReadStructuredAppend()
{
    uint32_t position = 0, total = 0, parity = 0;
    if (!ReadBitsOrFail(4, position) || !ReadBitsOrFail(4, total) || !ReadBitsOrFail(8, parity))
        return false;
    structuredAppendPosition = static_cast<int32_t>(position);
    structuredAppendTotal = static_cast<int32_t>(total);
    structuredAppendParity = static_cast<int32_t>(parity);
    return true;
}

bool QRMatrix::DecodeSegments()
{
    stream.SetReadPos(0);
    ResetSegmentState();
    // FNC1 in first or second position is only valid before the first data segment; the
    // structured-append and ECI headers may precede it.
    bool first = true;
    bool terminated = false;
    // Running out of room for another indicator is a normal end, so a full symbol needs no
    // terminator.
    while (!terminated && stream.GetBitsLeft() >= 4) {
        uint32_t indicator = 0;
        if (!ReadBitsOrFail(4, indicator))
            return false;
        int mode = -1;
        switch (indicator) {
        // Here continue applies to the while loop, so the terminator leaves no transition record.
        case 0x0: terminated = true; continue;
        case 0x1: mode = QRModeNumeric; break;
        case 0x2: mode = QRModeAlphanumeric; break;
        case 0x4: mode = QRModeByte; break;
        case 0x8: mode = QRModeKanji; break;
        case 0x7: mode = QRModeEci; break;
        case 0x5: mode = QRModeFnc1First; break;
        case 0x9: mode = QRModeFnc1Second; break;
        case 0x3: mode = QRModeStructuredAppend; break;
        default: return false;
        }
        // Recorded before the segment is read, so textLength is the offset at which its data will
        // start.
        modeTransitions.push_back(ModeTransition{textLength, mode});
        bool ok = true;
        switch (mode) {
        case QRModeNumeric: ok = DecodeNumeric(); first = false; break;
        case QRModeAlphanumeric: ok = DecodeAlphanumeric(); first = false; break;
        case QRModeByte: ok = DecodeByte(); first = false; break;
        case QRModeKanji: ok = DecodeKanji(); first = false; break;
        case QRModeEci:
            ok = ReadEciDesignator();
            // The host reads the data after this record in the designated character set.
            modeTransitions.back().value = eci;
            break;
        case QRModeStructuredAppend: ok = ReadStructuredAppend(); break;
        case QRModeFnc1Second: {
            uint32_t indicatorValue = 0;
            ok = ReadBitsOrFail(8, indicatorValue);
            applicationIndicator = static_cast<int32_t>(indicatorValue);
        }
            [[fallthrough]];
        case QRModeFnc1First:
            // The second-position case falls through to here, and a failed read of its indicator
            // must not switch on GS1 handling.
            if (!ok)
                break;
            if (first) {
                gs1 = 1;
                first = false;
            } else if (confidence > 50) {
                // A late or repeated FNC1 does not reject the symbol; it caps the confidence at 50
                // and leaves gs1 as it was.
                confidence = 50;
            }
            break;
        default: break;
        }
        if (!ok)
            return false;
    }
    return true;
}
