// Constant tables of the Aztec format: symbol capacities per layer count and the five
// character tables of the text modes.
#pragma once

#include <cstdint>

struct AztecLayerInfo {
    int32_t size;          // modules per side
    int32_t codewords;     // codewords in the data layers
    int32_t bitsPerWord;   // 6, 8, 10 or 12
    int32_t totalBits;     // codewords x bits per codeword
    int32_t fieldSize;     // Galois field of the check words
    int32_t polynomial;    // its primitive polynomial
};

// Compact symbols, 1..4 layers (index = layers - 1).
constexpr AztecLayerInfo kAztecCompactLayers[4] = {
    {15, 17, 6, 102, 64, 67},
    {19, 40, 6, 240, 64, 67},
    {23, 51, 8, 408, 256, 301},
    {27, 76, 8, 608, 256, 301},
};

// Full-range symbols, 1..32 layers (index = layers - 1).
constexpr AztecLayerInfo kAztecFullLayers[32] = {
    {19, 21, 6, 126, 64, 67},          {23, 48, 6, 288, 64, 67},
    {27, 60, 8, 480, 256, 301},        {31, 88, 8, 704, 256, 301},
    {37, 120, 8, 960, 256, 301},       {41, 156, 8, 1248, 256, 301},
    {45, 196, 8, 1568, 256, 301},      {49, 240, 8, 1920, 256, 301},
    {53, 230, 10, 2300, 1024, 1033},   {57, 272, 10, 2720, 1024, 1033},
    {61, 316, 10, 3160, 1024, 1033},   {67, 364, 10, 3640, 1024, 1033},
    {71, 416, 10, 4160, 1024, 1033},   {75, 470, 10, 4700, 1024, 1033},
    {79, 528, 10, 5280, 1024, 1033},   {83, 588, 10, 5880, 1024, 1033},
    {87, 652, 10, 6520, 1024, 1033},   {91, 720, 10, 7200, 1024, 1033},
    {95, 790, 10, 7900, 1024, 1033},   {101, 864, 10, 8640, 1024, 1033},
    {105, 940, 10, 9400, 1024, 1033},  {109, 1020, 10, 10200, 1024, 1033},
    {113, 920, 12, 11040, 4096, 4201}, {117, 992, 12, 11904, 4096, 4201},
    {121, 1066, 12, 12792, 4096, 4201}, {125, 1144, 12, 13728, 4096, 4201},
    {131, 1224, 12, 14688, 4096, 4201}, {135, 1306, 12, 15672, 4096, 4201},
    {139, 1392, 12, 16704, 4096, 4201}, {143, 1480, 12, 17760, 4096, 4201},
    {147, 1570, 12, 18840, 4096, 4201}, {151, 1664, 12, 19968, 4096, 4201},
};

// Text-mode tables; 128 marks a control code (shift, latch, binary shift, FLG(n)).
constexpr uint8_t kAztecControl = 128;

constexpr uint8_t kAztecUpper[32] = {
    kAztecControl, ' ', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N',
    'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z',
    kAztecControl, kAztecControl, kAztecControl, kAztecControl};

constexpr uint8_t kAztecLower[32] = {
    kAztecControl, ' ', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n',
    'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z',
    kAztecControl, kAztecControl, kAztecControl, kAztecControl};

constexpr uint8_t kAztecMixed[32] = {
    kAztecControl, ' ', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 27,
    28, 29, 30, 31, '@', '\\', '^', '_', '`', '|', '~', 127,
    kAztecControl, kAztecControl, kAztecControl, kAztecControl};

// First and second byte of each Punct code; the second is 0 except for the four pairs.
constexpr uint8_t kAztecPunct[32][2] = {
    {kAztecControl, 0}, {'\r', 0}, {'\r', '\n'}, {'.', ' '}, {',', ' '}, {':', ' '},
    {'!', 0}, {'"', 0}, {'#', 0}, {'$', 0}, {'%', 0}, {'&', 0}, {'\'', 0}, {'(', 0},
    {')', 0}, {'*', 0}, {'+', 0}, {',', 0}, {'-', 0}, {'.', 0}, {'/', 0}, {':', 0},
    {';', 0}, {'<', 0}, {'=', 0}, {'>', 0}, {'?', 0}, {'[', 0}, {']', 0}, {'{', 0},
    {'}', 0}, {kAztecControl, 0}};

constexpr uint8_t kAztecDigit[16] = {
    kAztecControl, ' ', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ',', '.',
    kAztecControl, kAztecControl};
