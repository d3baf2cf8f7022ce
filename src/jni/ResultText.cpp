// The Java text of a result. Readers deliver the bytes the symbol holds; which characters
// they are depends on what the symbol declares (a QR Kanji segment, an ECI designator) and,
// where it declares nothing, on what the bytes themselves admit. Each run of one character
// set is converted by the platform (new String(byte[], String)), so every Android version
// reads them with its own tables, and the runs are joined into one UTF-16 text.
#include "jni/ResultText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "jni/JniUtil.h"

namespace {

inline bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at p (of at most n bytes), 0 when there is none.
// Overlong forms, UTF-16 surrogates and values above U+10FFFF are not well-formed.
int SequenceLength(const unsigned char* p, int n)
{
    const unsigned char b = p[0];
    if (b >= 0xC2 && b <= 0xDF)
        return n >= 2 && IsContinuation(p[1]) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        if (n < 3 || !IsContinuation(p[1]) || !IsContinuation(p[2]))
            return 0;
        if (b == 0xE0 && p[1] < 0xA0)
            return 0; // overlong
        if (b == 0xED && p[1] >= 0xA0)
            return 0; // surrogate
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (n < 4 || !IsContinuation(p[1]) || !IsContinuation(p[2]) || !IsContinuation(p[3]))
            return 0;
        if (b == 0xF0 && p[1] < 0x90)
            return 0; // overlong
        if (b == 0xF4 && p[1] >= 0x90)
            return 0; // above U+10FFFF
        return 4;
    }
    return 0;
}

struct EciCharset {
    int eci;
    const char* name;
    const char* alternate;
};

// ECI assignment numbers and their character sets; 14 and 19 are unassigned.
constexpr EciCharset kEciCharsets[] = {
    {0, "IBM437", nullptr},        {1, "ISO-8859-1", nullptr},    {2, "IBM437", nullptr},
    {3, "ISO-8859-1", nullptr},    {4, "ISO-8859-2", nullptr},    {5, "ISO-8859-3", nullptr},
    {6, "ISO-8859-4", nullptr},    {7, "ISO-8859-5", nullptr},    {8, "ISO-8859-6", nullptr},
    {9, "ISO-8859-7", nullptr},    {10, "ISO-8859-8", nullptr},   {11, "ISO-8859-9", nullptr},
    {12, "ISO-8859-10", nullptr},  {13, "ISO-8859-11", "x-iso-8859-11"},
    {15, "ISO-8859-13", nullptr},  {16, "ISO-8859-14", nullptr},  {17, "ISO-8859-15", nullptr},
    {18, "ISO-8859-16", nullptr},  {20, "Shift_JIS", nullptr},    {21, "windows-1250", nullptr},
    {22, "windows-1251", nullptr}, {23, "windows-1252", nullptr}, {24, "windows-1256", nullptr},
    {25, "UTF-16BE", nullptr},     {26, "UTF-8", nullptr},        {27, "US-ASCII", nullptr},
    {28, "Big5", nullptr},         {29, "GB18030", nullptr},      {30, "EUC-KR", nullptr},
};

constexpr char kLatin1[] = "ISO-8859-1";
constexpr char kShiftJis[] = "Shift_JIS";
constexpr char kUtf8[] = "UTF-8";
constexpr char kUtf16[] = "UTF-16BE";
constexpr int kModeKanji = 3;
constexpr int kModeEci = 4;

bool IsWellFormedUtf8(const unsigned char* p, int n)
{
    for (int i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int k = SequenceLength(p + i, n - i);
        if (k == 0)
            return false;
        i += k;
    }
    return true;
}

// True when p is well-formed Shift JIS (JIS X 0201 single bytes, JIS X 0208 double bytes);
// *telling is set when it holds what ISO 8859-1 text never does: a double-byte character
// led by 0x81 .. 0x9F (C1 controls in ISO 8859-1), or three half-width katakana in a row.
// A lead byte of 0xE0 .. 0xEA alone proves nothing: "Détails" in ISO 8859-1 is such a pair.
bool IsWellFormedShiftJis(const unsigned char* p, int n, bool* telling)
{
    int katakana = 0;
    for (int i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            katakana = 0;
            ++i;
            continue;
        }
        if (b >= 0xA1 && b <= 0xDF) {
            if (++katakana >= 3)
                *telling = true;
            ++i;
            continue;
        }
        katakana = 0;
        const bool lead = (b >= 0x81 && b <= 0x84) || (b >= 0x88 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEA);
        if (!lead || i + 1 >= n)
            return false;
        const unsigned char t = p[i + 1];
        if (t < 0x40 || t == 0x7F || t > 0xFC)
            return false;
        if (b <= 0x9F)
            *telling = true;
        i += 2;
    }
    return true;
}

// Where the text ends inside the run: its first 0 byte, or in UTF-16 its first 0 code unit;
// the run's end when there is none.
int TextEndIn(const unsigned char* data, const TextRun& run)
{
    if (run.charset && std::strcmp(run.charset, kUtf16) == 0) {
        for (int i = run.begin; i + 1 < run.end; i += 2)
            if (data[i] == 0 && data[i + 1] == 0)
                return i;
        return run.end;
    }
    const unsigned char* zero = std::find(data + run.begin, data + run.end, 0);
    return static_cast<int>(zero - data);
}

bool SameCharset(const char* a, const char* b)
{
    return a == b || (a && b && std::strcmp(a, b) == 0);
}

void Append(std::vector<TextRun>* runs, const TextRun& run)
{
    if (run.end <= run.begin)
        return;
    if (!runs->empty()) {
        TextRun& last = runs->back();
        if (last.end == run.begin && SameCharset(last.charset, run.charset)) {
            last.end = run.end;
            last.guessed = last.guessed || run.guessed;
            return;
        }
    }
    runs->push_back(run);
}

} // namespace

const char* CharsetOfEci(int eci, const char** alternate)
{
    for (const EciCharset& e : kEciCharsets)
        if (e.eci == eci) {
            *alternate = e.alternate;
            return e.name;
        }
    *alternate = nullptr;
    return nullptr;
}

std::vector<TextRun> PlanTextRuns(const unsigned char* data, int length,
                                  const std::vector<ModeTransition>& transitions, bool qrCode,
                                  bool guessShiftJis)
{
    std::vector<TextRun> declared;
    if (!data || length <= 0)
        return declared;

    // Runs in the order of the data; an undeclared run has no charset yet. Positions out of
    // order or out of range are clamped, so the runs always tile the data once.
    TextRun eciSet; // the charset of the last ECI, if any
    TextRun current;
    for (const ModeTransition& t : transitions) {
        const int at = std::min(std::max(t.position, current.begin), length);
        current.end = at;
        Append(&declared, current);
        current.begin = at;
        if (t.mode == kModeEci) {
            eciSet.charset = CharsetOfEci(t.value, &eciSet.alternate);
            if (!eciSet.charset)
                eciSet.charset = kLatin1; // an ECI we cannot convert: its bytes as ISO 8859-1
            current.charset = eciSet.charset;
            current.alternate = eciSet.alternate;
        } else if (t.mode == kModeKanji && qrCode) {
            current.charset = kShiftJis;
            current.alternate = nullptr;
        } else {
            current.charset = eciSet.charset;
            current.alternate = eciSet.alternate;
        }
    }
    current.end = length;
    Append(&declared, current);

    for (size_t i = 0; i < declared.size(); ++i) {
        const int end = TextEndIn(data, declared[i]);
        if (end < declared[i].end) {
            declared[i].end = end;
            declared.resize(end > declared[i].begin ? i + 1 : i);
            break;
        }
    }

    bool utf8 = true, shiftJis = true, telling = false;
    for (const TextRun& r : declared) {
        if (r.charset)
            continue;
        utf8 = utf8 && IsWellFormedUtf8(data + r.begin, r.end - r.begin);
        shiftJis = shiftJis && IsWellFormedShiftJis(data + r.begin, r.end - r.begin, &telling);
    }
    const bool guessed = !utf8 && qrCode && guessShiftJis && shiftJis && telling;
    const char* undeclared = utf8 ? kUtf8 : guessed ? kShiftJis : kLatin1;

    std::vector<TextRun> runs;
    for (TextRun r : declared) {
        if (!r.charset) {
            r.charset = undeclared;
            r.guessed = guessed;
        }
        Append(&runs, r);
    }
    return runs;
}

namespace {

struct StringCalls {
    jclass string = nullptr;
    jmethodID fromBytes = nullptr;
    jclass unsupported = nullptr;
};

// new String(bytes, charset); null when the call fails. *unsupported is set, with the
// exception cleared, when the platform does not know the charset; any other failure stays
// pending.
jstring DecodeWith(JNIEnv* env, const StringCalls& calls, jbyteArray bytes, const char* charset,
                   bool* unsupported)
{
    *unsupported = false;
    jstring name = env->NewStringUTF(charset);
    if (!name)
        return nullptr;
    auto text = static_cast<jstring>(env->NewObject(calls.string, calls.fromBytes, bytes, name));
    env->DeleteLocalRef(name);
    if (text)
        return text;
    jthrowable pending = env->ExceptionOccurred();
    if (pending && env->IsInstanceOf(pending, calls.unsupported)) {
        env->ExceptionClear();
        *unsupported = true;
    }
    if (pending)
        env->DeleteLocalRef(pending);
    return nullptr;
}

// Appends the UTF-16 text of one run to out. False with a Java exception pending on failure.
bool AppendRun(JNIEnv* env, const StringCalls& calls, const unsigned char* data, const TextRun& run,
               std::vector<jchar>* out)
{
    jbyteArray bytes = NewJavaBytes(env, data + run.begin, run.end - run.begin);
    if (!bytes)
        return false;
    jstring text = nullptr;
    bool unsupported = true;
    for (const char* name : {run.charset, run.alternate, kLatin1}) {
        if (name && unsupported)
            text = DecodeWith(env, calls, bytes, name, &unsupported);
    }
    env->DeleteLocalRef(bytes);
    if (!text)
        return false;
    const jsize n = env->GetStringLength(text);
    const size_t at = out->size();
    out->resize(at + static_cast<size_t>(n));
    if (n > 0)
        env->GetStringRegion(text, 0, n, out->data() + at);
    env->DeleteLocalRef(text);
    return !env->ExceptionCheck();
}

} // namespace

jstring NewResultText(JNIEnv* env, const unsigned char* data, int length,
                      const std::vector<ModeTransition>& transitions, bool qrCode)
{
    StringCalls calls;
    calls.string = env->FindClass("java/lang/String");
    if (!calls.string)
        return nullptr;
    calls.fromBytes = env->GetMethodID(calls.string, "<init>", "([BLjava/lang/String;)V");
    if (!calls.fromBytes)
        return nullptr;
    calls.unsupported = env->FindClass("java/io/UnsupportedEncodingException");
    if (!calls.unsupported)
        return nullptr;

    std::vector<jchar> text;
    bool guess = true;
    for (bool done = false; !done;) {
        done = true;
        text.clear();
        for (const TextRun& run : PlanTextRuns(data, length, transitions, qrCode, guess)) {
            const size_t from = text.size();
            if (!AppendRun(env, calls, data, run, &text))
                return nullptr;
            // Shift JIS taken on inspection that the platform cannot map was not Shift JIS.
            if (run.guessed && std::find(text.begin() + from, text.end(), 0xFFFD) != text.end()) {
                guess = false;
                done = false;
                break;
            }
        }
    }
    const jchar none = 0;
    return env->NewString(text.empty() ? &none : text.data(), static_cast<jsize>(text.size()));
}
