// The public symbology bits: the value of RecognizerOptions::symbologies and of a
// result's type, and the masks the reader dispatch tests.
#pragma once

#include <cstdint>

enum SymbologyMask : int32_t {
    SymbologyIndustrial2of5 = 0x1,
    SymbologyInterleaved2of5 = 0x2,
    SymbologyIATA2of5 = 0x4,
    SymbologyDatalogic2of5 = 0x8,
    SymbologyInverted2of5 = 0x10,
    SymbologyBCDMatrix = 0x20,
    SymbologyMatrix2of5 = 0x40,
    SymbologyCode32 = 0x80,
    SymbologyCode39 = 0x100,
    SymbologyCodabar = 0x200,
    SymbologyCode93 = 0x400,
    SymbologyCode128 = 0x800,
    SymbologyEAN13 = 0x1000,
    SymbologyEAN8 = 0x2000,
    SymbologyUPCA = 0x4000,
    SymbologyUPCE = 0x8000,
    SymbologyAddOn5 = 0x10000,
    SymbologyAddOn2 = 0x20000,
    SymbologyEAN128 = 0x40000,
    SymbologyPatchCode = 0x80000,
    SymbologyPostNet = 0x100000,
    SymbologyPDF417 = 0x200000,
    SymbologyDataMatrix = 0x400000,
    SymbologyCode39Extended = 0x800000,
    SymbologyCode93Extended = 0x1000000,
    SymbologyQRCode = 0x2000000,
    SymbologyIntelligentMail = 0x4000000,
    SymbologyRoyalMail = 0x8000000,
    SymbologyAustraliaPost = 0x10000000,
    SymbologyAztec = 0x20000000,
    SymbologyDataBar = 0x40000000,
};

// Every 1D symbology but patch code (bits 0-18, 23, 24): what an empty mask stands for.
constexpr int32_t kDefaultSymbologyMask = 0x187ffff;
// The symbologies of the 1D reader: the default mask plus patch code.
constexpr int32_t kReader1DSymbologyMask = 0x18fffff;
// The symbologies of the 4-state postal reader (bits 26-28).
constexpr int32_t kFourStateSymbologyMask = 0x1c000000;
