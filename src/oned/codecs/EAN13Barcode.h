// EAN-13: thirteen digits, the leading one implied by the set A / set B parity of the left
// half; mandatory mod-10 check digit, one unreadable digit restored from it.
#pragma once

#include "oned/codecs/Barcodes.h"

class EAN13Barcode : public Barcodes {
public:
    int Decode(const char* widths) override;
    int DecodeWithAlternatives(char* widths, char* alternatives) override;
    int CheckCharacterCount() override { return 1; }
    int TypeCode() override { return 0x1000; }
    const char* Name() override { return "EAN 13"; }
    int WidthClassCount() override { return 4; }
    // Pattern of an ASCII digit in the number set that the leading digit paritySet (0..9)
    // selects for left-hand position 0..5; positions 6 and up use set A.
    TextString ParityPattern(int character, int paritySet, int position) override;
    TextString StartPattern() override { return TextString("111"); }
    TextString CentrePattern() override { return TextString("11111"); }
    TextString StopPattern() override { return TextString("111"); }
    int TableSize() override { return 10; }
    int ValidateText(TextString text, int* characterCount) override;
    int EanCheckDigit(TextString digits, int count, int initial) override;
    int MinimumLength() override { return 59; }
    int ElementsPerCharacter() override { return 4; }
    virtual const CharacterRow* CharacterTable();

protected:
    // Text lengths the encoder side accepts (with and without the check digit).
    virtual bool ValidTextLength(int length) { return length == 12 || length == 13; }

private:
    // The 13 digit values (leading digit first) as the text.
    void SetDigitText(const int* digits);
};
