// ECC 200 data encodation: ASCII with digit pairs and upper shift, C40, Text, X12, EDIFACT
// and Base 256 segments, pad with its randomisation check, FNC1 by position and the
// structured-append header. ECI, reader programming and macros are not supported.
#include <new>
#include <vector>

#include "datamatrix/ReaderDataMatrix.h"

namespace {

constexpr int kPad = 129;
constexpr int kUnlatch = 254;

// Bounded writer into the decode result's text buffer.
struct TextWriter {
    DataMatrixDecodeResult* out;
    bool Put(int value)
    {
        if (out->textLength >= out->textCapacity)
            return false;
        out->text[out->textLength++] = static_cast<uint8_t>(value & 0xFF);
        return true;
    }
};

enum class Segment { Ascii, C40, Text, X12, Edifact, Base256, Done, Fail };

// Characters of the C40 / Text shift 2 set, values 0..26; 27 is FNC1 and 30 upper shift.
constexpr char kShift2[27] = {'!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-', '.',
                              '/', ':', ';', '<', '=', '>', '?', '@', '[', '\\', ']', '^', '_'};
constexpr int kShift2Fnc1 = 27;
constexpr int kShift2UpperShift = 30;

// Decodes one basic-set value of C40 (text = false) or Text; -1 when the value selects a
// shift set (handled by the caller).
int BasicValue(int v, bool text)
{
    if (v == 3)
        return ' ';
    if (v >= 4 && v <= 13)
        return '0' + (v - 4);
    if (v >= 14 && v <= 39)
        return (text ? 'a' : 'A') + (v - 14);
    return -1;
}

// Shift 3: C40 gives ASCII 96..127; Text gives 96, the capitals, then 123..127.
int Shift3Value(int v, bool text)
{
    if (v < 0 || v > 31)
        return -1;
    if (!text)
        return 96 + v;
    if (v == 0)
        return 96;
    if (v <= 26)
        return 'A' + (v - 1);
    return 123 + (v - 27);
}

int X12Value(int v)
{
    if (v == 0)
        return 13;
    if (v == 1)
        return '*';
    if (v == 2)
        return '>';
    if (v == 3)
        return ' ';
    if (v >= 4 && v <= 13)
        return '0' + (v - 4);
    if (v >= 14 && v <= 39)
        return 'A' + (v - 14);
    return -1;
}

// True when one of the complete 6-bit EDIFACT values in a last group of one or two
// codewords is the unlatch.
bool PartialGroupHoldsUnlatch(const uint8_t* rest, int length)
{
    constexpr int kEdifactUnlatch = 31;
    if ((rest[0] >> 2) == kEdifactUnlatch)
        return true;
    return length == 2 && (((rest[0] & 0x03) << 4) | (rest[1] >> 4)) == kEdifactUnlatch;
}

} // namespace

int32_t ReaderDataMatrix::HandleFnc1(int32_t position, DataMatrixDecodeResult* r) const
{
    switch (position) {
    case 1:
        r->gs1 = 1;
        return 0;
    case 2:
        if (r->gs1)
            return 2;
        r->aim = 1;
        return 1;
    case 5:
        if (!r->structuredAppend)
            return 2;
        r->gs1 = 1;
        return 0;
    case 6:
        if (!r->structuredAppend)
            return 2;
        if (r->gs1)
            return 2;
        r->aim = 1;
        return 1;
    default:
        return 2;
    }
}

int32_t ReaderDataMatrix::DecodeData(const uint8_t* codewords, int32_t count,
                                     DataMatrixDecodeResult* r) const
{
    r->appendMarker = r->appendPosition = r->appendFileId = r->appendCount = 0;
    r->gs1 = r->aim = r->structuredAppend = 0;
    r->ReleaseText();
    if (count <= 0)
        return 0;
    r->text.reset(new (std::nothrow) uint8_t[size_t(2) * count]);
    if (!r->text)
        return 0;
    r->textCapacity = 2 * count;
    TextWriter w{r};

    int i = 0; // index of the next codeword; its 1-based position is i + 1
    if (codewords[0] == 233) {
        if (count < 5)
            return 0;
        const int c1 = codewords[1], c2 = codewords[2], c3 = codewords[3];
        r->appendMarker = 1024;
        r->appendPosition = (c1 >> 4) + 1;
        r->appendCount = 17 - (c1 & 0x0F);
        r->appendFileId = int64_t(c2 - 1) * 254 + (c3 - 1);
        r->structuredAppend = 1;
        i = 4;
    }

    Segment mode = Segment::Ascii;
    while (true) {
        if (mode == Segment::Ascii) {
            if (i >= count)
                return 1;
            const int c = codewords[i];
            const int position = i + 1;
            ++i;
            if (c >= 1 && c <= 128) {
                if (!w.Put(c - 1))
                    return 0;
            } else if (c == kPad) {
                // The remaining pads must follow the 253-state randomisation.
                r->irregular = 0;
                if (count - i >= 2) {
                    for (int k = i; k < count - 1; ++k) {
                        const int rPos = k + 1;
                        int v = codewords[k] - ((149 * rPos) % 253) - 1;
                        if (v < 0)
                            v += 254;
                        if (v != kPad)
                            r->irregular = 1;
                    }
                }
                return 1;
            } else if (c >= 130 && c <= 229) {
                const int v = c - 130;
                if (!w.Put('0' + v / 10) || !w.Put('0' + v % 10))
                    return 0;
            } else if (c == 230) {
                mode = Segment::C40;
            } else if (c == 231) {
                mode = Segment::Base256;
            } else if (c == 232) {
                if (HandleFnc1(position, r) == 2 && !w.Put(29))
                    return 0;
            } else if (c == 235) {
                // Upper shift covers the ASCII codewords 1..128 (values 128..255); a shift
                // with nothing, or with anything else, after it is not a valid sequence.
                if (i >= count || codewords[i] < 1 || codewords[i] > 128)
                    return 0;
                if (!w.Put(codewords[i] + 127))
                    return 0;
                ++i;
            } else if (c == 238) {
                mode = Segment::X12;
            } else if (c == 239) {
                mode = Segment::Text;
            } else if (c == 240) {
                mode = Segment::Edifact;
            } else if (c == kUnlatch) {
                r->irregular = 1;
                if (i >= count)
                    return 1;
                if (codewords[i] == kPad)
                    continue; // taken as pad on the next round
                return 0;
            } else {
                return 0;
            }
            continue;
        }

        if (mode == Segment::C40 || mode == Segment::Text || mode == Segment::X12) {
            std::vector<int> values;
            if (i >= count)
                return 1;
            if (codewords[i] == kUnlatch) {
                ++i;
                mode = Segment::Ascii;
                continue;
            }
            while (count - i >= 2) {
                const int v = codewords[i] * 256 + codewords[i + 1] - 1;
                i += 2;
                if (v > 63999 || v < 0)
                    return 0;
                values.push_back(v / 1600);
                values.push_back((v % 1600) / 40);
                values.push_back(v % 40);
                if (i < count && codewords[i] == kUnlatch) {
                    ++i;
                    break;
                }
            }
            // Fewer than two codewords left: they are read in ASCII mode.
            if (mode == Segment::X12) {
                for (int v : values) {
                    const int ch = X12Value(v);
                    if (ch < 0 || !w.Put(ch))
                        return 0;
                }
            } else {
                const bool text = mode == Segment::Text;
                int upper = 0;
                for (size_t k = 0; k < values.size(); ++k) {
                    int v = values[k];
                    int ch;
                    if (v <= 2) {
                        if (k + 1 >= values.size())
                            break; // a shift as the last value is dropped
                        const int s = values[++k];
                        if (v == 0)
                            ch = s <= 31 ? s : -1;
                        else if (v == 1) {
                            if (s == kShift2Fnc1)
                                return 0;
                            if (s == kShift2UpperShift) {
                                upper = 128;
                                continue;
                            }
                            ch = s <= 26 ? kShift2[s] : -1;
                        } else {
                            ch = Shift3Value(s, text);
                        }
                    } else {
                        ch = BasicValue(v, text);
                    }
                    if (ch < 0)
                        return 0;
                    if (!w.Put(ch + upper))
                        return 0;
                    upper = 0;
                }
            }
            mode = Segment::Ascii;
            continue;
        }

        if (mode == Segment::Edifact) {
            bool unlatched = false;
            while (count - i >= 3 && !unlatched) {
                const int v = (codewords[i] << 16) | (codewords[i + 1] << 8) | codewords[i + 2];
                for (int k = 0; k < 4; ++k) {
                    const int e = (v >> (18 - 6 * k)) & 0x3F;
                    if (e == 31) {
                        i += k == 3 ? 3 : k + 1;
                        unlatched = true;
                        break;
                    }
                    if (!w.Put(e <= 30 ? e + 64 : e))
                        return 0;
                }
                if (!unlatched)
                    i += 3;
            }
            // One or two codewords after the last full group are read in ASCII, unless they
            // hold a packed unlatch: read as ASCII those would turn into plausible text.
            if (!unlatched && i < count && PartialGroupHoldsUnlatch(codewords + i, count - i))
                return 0;
            mode = Segment::Ascii;
            continue;
        }

        // Base 256, 255-state randomised.
        if (i >= count)
            return 0;
        auto derandomise = [&](int index) {
            int v = codewords[index] - ((149 * (index + 1)) % 255) - 1;
            if (v < 0)
                v += 256;
            return v;
        };
        const int d = derandomise(i++);
        int length;
        if (d == 0) {
            length = count - i;
        } else if (d <= 249) {
            length = d;
        } else {
            if (i >= count)
                return 0;
            const int e = derandomise(i++);
            length = 250 * (d - 249) + e;
        }
        if (length > count - i)
            return 0;
        for (int k = 0; k < length; ++k) {
            if (!w.Put(derandomise(i++)))
                return 0;
        }
        mode = Segment::Ascii;
    }
}
