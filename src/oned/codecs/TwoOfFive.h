// Helpers shared by the seven 2 of 5 codecs: gathering the elements of a character that carry
// its five widths, looking them up, and the spacing rule of the bar-only members.
#pragma once

#include "oned/codecs/Barcodes.h"

#include <cstdint>
#include <string>

namespace twoof5 {

// Looks up the `count` elements of `character` at `offsets` in `tree` (exactly, or with the
// alternative codes of the same elements when `alternatives` is given). The digit value, or -1
// when no pattern matches.
int LookupGathered(Barcodes& codec, const char* character, const char* alternatives, const int* offsets,
                   int count, const uint16_t* tree);

// Industrial and IATA carry the digit in the bars only: the four inner spaces of a character
// must all have one width.
bool InnerSpacesEqual(const char* character);

// Reads n characters of `stride` elements from `data`, each looked up from its elements at
// `offsets` (with the matching alternative codes from `codes` when given) and appended to
// `digits` as ASCII. With equalSpaces the four inner spaces of every character must agree.
// False as soon as one character is unreadable.
bool ReadDigits(Barcodes& codec, const char* data, const char* codes, int n, int stride, const int* offsets,
                int count, const uint16_t* tree, bool equalSpaces, std::string& digits);

// The alternatives string that belongs to `start` in widths, or null without one.
inline const char* AlignedAlternatives(const char* widths, const char* alternatives, const char* start)
{
    return alternatives ? alternatives + (start - widths) : nullptr;
}

// Last digit of `digits` compared with the check digit of the others, weighted from the right.
bool LastDigitChecks(const std::string& digits);

// Encoder-side answers of Industrial and Interleaved 2 of 5, which draw a digit with the same
// five widths: the digit's row (-1 for a non-digit), its pattern with narrow spaces, the check
// accumulator (weight 1 at odd positions, 3 at even ones) and the check digit's character.
int DigitRow(int character);
TextString DigitPatternWithNarrowSpaces(int character);
int AddWeightedDigit(int accumulator, int character, int position);
int CheckDigitCharacter(int value);

}  // namespace twoof5
