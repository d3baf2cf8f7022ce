// The Java text of a result: which character set each run of the data bytes is in, and the
// conversion of those runs through the platform's own character sets.
#pragma once

#include <jni.h>

#include <vector>

#include "core/result/BarcodeResult.h"

// Data bytes [begin, end) read in one character set, named as Java names it. alternate, when
// set, is a second name for platforms that lack the first. guessed marks undeclared bytes
// taken as Shift JIS by inspection alone.
struct TextRun {
    int begin = 0;
    int end = 0;
    const char* charset = nullptr;
    const char* alternate = nullptr;
    bool guessed = false;
};

// The character set an ECI assignment number designates; null when the library converts none.
const char* CharsetOfEci(int eci, const char** alternate);

// Splits data into runs of one character set each, up to the text's end (the first 0 byte;
// in UTF-16 data the first 0 code unit). What the symbol declares wins: a QR Kanji segment
// is Shift JIS, data after an ECI record is in that ECI's set until the next one, and an ECI
// the library cannot convert reads as ISO 8859-1. The undeclared runs share one reading:
// UTF-8 when all of them are well-formed UTF-8; otherwise, when qrCode and guessShiftJis,
// Shift JIS if all of them are well-formed Shift JIS holding a double-byte character led by
// 0x81 .. 0x9F or three half-width katakana in a row (what ISO 8859-1 text does not hold);
// otherwise ISO 8859-1. Adjacent runs of one set are joined.
std::vector<TextRun> PlanTextRuns(const unsigned char* data, int length,
                                  const std::vector<ModeTransition>& transitions, bool qrCode,
                                  bool guessShiftJis = true);

// The result's text as a Java string: each run converted with new String(byte[], String),
// a charset the platform lacks read as ISO 8859-1, and guessed Shift JIS that the platform
// cannot map read as ISO 8859-1 throughout. Null with a Java exception pending when a JNI
// call fails.
jstring NewResultText(JNIEnv* env, const unsigned char* data, int length,
                      const std::vector<ModeTransition>& transitions, bool qrCode);
