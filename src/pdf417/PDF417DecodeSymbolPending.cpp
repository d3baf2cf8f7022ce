// Placeholder for the symbol decoding until it lands: every framed symbol stays undecoded.
// Delete this file when ReaderPDF417::DecodeSymbol is defined elsewhere.
#include "pdf417/ReaderPDF417.h"

int ReaderPDF417::DecodeSymbol(const Bitmap* /*bitmap*/, PDF417FrameRecord* /*frameRecord*/,
                               PDF417DecodeResult* decodeArea)
{
    decodeArea->confidence = 0;
    return -1;
}
