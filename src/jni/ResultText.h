// Turns a result's data bytes into the modified UTF-8 that NewStringUTF requires.
#pragma once

#include <string>

// Takes data up to its first 0 byte (at most length bytes). Well-formed UTF-8 sequences are
// kept, those of 4 bytes written as a surrogate pair of two 3-byte sequences; every other byte
// is read as ISO 8859-1. The result is always valid modified UTF-8 without a 0 byte.
std::string ModifiedUtf8FromData(const unsigned char* data, int length);
