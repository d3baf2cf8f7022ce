// The part Code 39 Extended and Code 93 Extended share: the base codec's decode followed by
// the expansion of its shift pairs, the expanded text's explicit length (it may hold NUL
// bytes), and the encoder-side lookups that try the two-character codes first.
#pragma once

#include "core/util/StatusCodes.h"
#include "oned/codecs/Barcodes.h"

// Derived supplies kExtendedCount, ExtendedTable() and Expand(int), which rewrites text
// after a successful decode and sets textLength.
template <class Derived, class Base>
class FullAsciiBarcode : public Base {
public:
    int Decode(const char* widths) override { return Finish(Base::Decode(widths)); }
    int DecodeWithAlternatives(char* widths, char* alternatives) override
    {
        return Finish(Base::DecodeWithAlternatives(widths, alternatives));
    }
    int TableSize() override { return Derived::kExtendedCount; }
    int TextLength() override { return textLength + 1; }

    TextString CharacterPattern(int character) override
    {
        const int row = ExtendedRowOf(static_cast<char>(character));
        if (row >= 0)
            return TextString(Derived::ExtendedTable()[row].pattern);
        return Base::CharacterPattern(character);
    }

    int ValidateText(TextString text, int* characterCount) override
    {
        *characterCount = 0;
        for (int i = 0; i < text.Length(); ++i) {
            const char c = text.CharAt(i);
            if (ExtendedRowOf(c) >= 0)
                *characterCount += 2;
            else if (this->CharacterIndex(static_cast<unsigned char>(c)) >= 0)
                *characterCount += 1;
            else
                return ErrorInvalidCharacter;
        }
        return 0;
    }

protected:
    static int ExtendedRowOf(char character)
    {
        return Barcodes::FindExtendedText(Derived::ExtendedTable(), Derived::kExtendedCount, character);
    }

    int textLength = 0;

private:
    int Finish(int result)
    {
        if (result <= 0) {
            textLength = 0;
            return result;
        }
        return static_cast<Derived*>(this)->Expand(result);
    }
};
