// Codec interface of the linear and postal symbologies: every codec decodes one width string
// (or bar-state string) into text, check flag, check-character count and confidence, and
// keeps that result until the next decode. The shared guard check, pattern-tree lookups and
// full-ASCII / UPC-E expansions live here.
#pragma once

#include <cstdint>

#include "core/util/TextString.h"
#include "core/result/RecognizerOptions.h"

// One row of a codec's character table: width pattern, text and symbol value.
struct CharacterRow {
    const char* pattern;
    const char* text;
    int value;
};

// One row of a full-ASCII table: the width pattern of a two-character code and the ASCII
// character it stands for.
struct ExtendedRow {
    char pattern[21];
    char character;
};

class Barcodes {
public:
    static constexpr int kTextCapacity = 1000;
    // Deepest lookup with alternatives (the codecs look up 4 to 10 elements per character).
    static constexpr int kMaxLookupElements = 20;

    Barcodes();
    virtual ~Barcodes();

    virtual int ReservedPredicate();
    virtual int Decode(const char* widths);
    virtual int DecodeWithAlternatives(char* widths, char* alternatives);
    virtual int IsCheckVerified();
    virtual int CheckCharacterCount();
    virtual int IsCheckMandatory();
    virtual int TypeCode();
    virtual int Confidence();
    virtual const char* Name();
    virtual char* Text();
    virtual int TextLength();
    virtual int WidthClassCount();
    virtual TextString CharacterPattern(int character);
    virtual TextString ParityPattern(int character, int paritySet, int position);
    virtual TextString Encode(TextString text);
    virtual TextString StartPattern();
    virtual TextString CentrePattern();
    virtual TextString StopPattern();
    virtual int StartPatternLength();
    virtual int CentrePatternLength();
    virtual int StopPatternLength();
    virtual int StartCompareLength(int startLength);
    virtual int CentreCompareLength();
    virtual int StopCompareLength(int stopLength);
    virtual int AllowsGuardSearch();
    virtual int CharacterIndex(int character);
    virtual int TableSize();
    virtual int ReservedValue();
    virtual int ValidateText(TextString text, int* characterCount);
    virtual int BeginCheckSum(int characterCount);
    virtual int AddToCheckSum(int accumulator, int character);
    virtual int EanCheckDigit(TextString digits, int count, int initial);
    virtual int FinishCheckSum(int accumulator);
    virtual int CheckCharacterText(int value);
    virtual int ExpandUpcE(const char* upcE, char* body, int* numberSystem);
    // Rewrites the first *count bytes of text in place; on return *count holds the number of
    // bytes written, so a text holding a NUL (from "%U") keeps its real length.
    virtual int ExpandFullAscii(char* text, int* count);
    // The ASCII character of a full-ASCII pair (shift '$', '%', '+' or '/' and its partner),
    // -1 when the partner is outside the shift's range.
    static int FullAsciiCharacter(char shift, char next);
    virtual int MatchGuards(const char* widths, const char** dataStart);
    virtual int MinimumLength();
    virtual int ElementsPerCharacter();
    virtual int CharacterCompareLength();
    virtual int LookupPattern(const char* widths, const uint16_t* tree, int count, int16_t* value);
    virtual int LookupPatternWithAlternatives(char* widths, const uint16_t* tree, int count,
                                              char* alternatives, int16_t* value);

    // Table functions shared by the codecs.
    static int FindText(const CharacterRow* table, int rows, char character);
    static int FindExtendedText(const ExtendedRow* table, int rows, char character);
    static char RowCharacter(const CharacterRow& row);
    static TextString RowPattern(const CharacterRow& row);
    static int IsAllDigits(const TextString& text);
    static TextString Reversed(const TextString& text);
    static TextString WithNarrowSpaces(const TextString& widths);
    // Rows (in a table of `rows` rows) of the two characters of a two-character code;
    // 1 when both were found.
    static int SplitExtendedCode(const ExtendedRow& code, const CharacterRow* table, int rows,
                                 int* first, int* second);

    uint8_t checkVerified;
    char text[kTextCapacity];
    int32_t confidence;
    int32_t checkCharacterCount;
    DecodeOutputOptions outputOptions;

protected:
    // Clears every result field (text, check flag, check count, confidence).
    void ClearResult();
    // Sets text to the given bytes; 0 (and nothing written) when they do not fit with their
    // terminating zero, so an over-long symbol fails instead of being cut into a misread.
    int SetText(const char* bytes, int length);
};
