// Fixtures of the PDF417 search and framing tests: zint symbols placed in grey scenes (rows three
// modules high), binarised to the 1-bit view the readers scan, and recognised end to end.
#pragma once

#include <zint.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/image/ImageBitonal.h"
#include "core/image/ImageFactory.h"
#include "engine/BarcodeRecognizer.h"
#include "core/result/BarcodeResult.h"
#include "core/result/RecognizerOptions.h"
#include "core/result/SymbologyMask.h"
#include "pdf417/ReaderPDF417.h"
#include "support/GreyRender.h"
#include "support/ZintSymbol.h"

namespace pdfloc_test {

// Turns a text into a PDF417 module grid, draws the grid into a grey frame, binarises the frame
// and hands it to the readers. EncodePdf417 must fill a Pdf417Symbol before RenderPdf417 can place
// it; tests may alter its modules in between. Binarise feeds both RecognizePdf417 and tests that
// scan the bitmap directly. Callers check the image pointer first, since the bitmap stays zeroed
// when no image was created.
struct Binarised {
    std::unique_ptr<ImageBitonal> image;
    Bitmap bitmap{};
};

inline Binarised Binarise(const testsupport::GreyFrame& frame)
{
    Binarised out;
    out.image.reset(ImageFactory::CreateBitonalFromPixels(frame.height, frame.width, frame.stride,
                                                          8, frame.pixels.data(), 2, nullptr));
    if (out.image) {
        BarcodeRecognizer recognizer;
        recognizer.DescribeImage(out.image.get(), 0, &out.bitmap);
    }
    return out;
}

// The grid is stored row by row, so module m of module row r sits at r * moduleColumns + m.
struct Pdf417Symbol {
    testsupport::ZintSymbol zint;
    int rows = 0;
    int columns = 0;  // data columns
    std::vector<uint8_t> modules;  // each zint row three module rows high
    int moduleRows = 0;
    int moduleColumns = 0;
};

inline bool EncodePdf417(const std::string& text, int ecLevel, int columns, Pdf417Symbol* out,
                         testsupport::ZintOptions options = {})
{
    options.option1 = ecLevel;
    options.option2 = columns;
    auto symbol = testsupport::ZintSymbol::Encode(BARCODE_PDF417, text, options);
    // A failed encoding leaves the caller's symbol untouched.
    if (!symbol)
        return false;
    out->zint = *symbol;
    out->rows = symbol->rows;
    // Start, both row indicators and stop take 17 + 17 + 17 + 18 = 69 modules, each data column
    // 17: a width of 120 gives 3 columns.
    out->columns = (symbol->width - 69) / 17;
    out->moduleRows = symbol->rows * 3;
    out->moduleColumns = symbol->width;
    out->modules.clear();
    for (int r = 0; r < out->moduleRows; ++r)
        for (int c = 0; c < symbol->width; ++c)
            out->modules.push_back(symbol->At(r / 3, c) ? 1 : 0);
    return true;
}

struct SceneSetup {
    double moduleSize = 3;
    double rotation = 0;
    double tilt = 0;
    double blur = 0;
    double noise = 0;
};

inline testsupport::GreyFrame RenderPdf417(const Pdf417Symbol& s, const SceneSetup& setup)
{
    testsupport::SceneOptions scene;
    const double w = s.moduleColumns * setup.moduleSize, h = s.moduleRows * setup.moduleSize;
    // The diagonal plus 16 modules leaves room for an untilted symbol at every rotation. The
    // framing tests repeat this formula to locate the symbol, so both must change together.
    const double side = std::sqrt(w * w + h * h) + 16 * setup.moduleSize;
    scene.width = int(side);
    scene.height = int(side);
    scene.blurSigma = setup.blur;
    scene.noise = setup.noise;
    auto placed = testsupport::PlaceSymbol(s.moduleRows, s.moduleColumns, s.modules, side / 2,
                                           side / 2, setup.moduleSize, setup.rotation, setup.tilt,
                                           30.0);
    placed.quietZone = 4;
    return testsupport::RenderScene({placed}, scene);
}

// The PDF417 reader alone on a bitmap, keeping the symbols it found but did not decode.
inline int32_t ReadEveryCandidate(const Bitmap& bitmap, BarcodeResultList* list)
{
    RecognizerOptions options{};
    // All other options stay zero.
    options.keepUnrecognized = 1;
    ReaderPDF417 reader;
    return reader.Read(&options, &bitmap, list);
}

// The texts of the recognised PDF417 results, maxResults 1.
inline std::vector<std::string> RecognizePdf417(const testsupport::GreyFrame& frame)
{
    std::vector<std::string> texts;
    Binarised bin = Binarise(frame);
    if (!bin.image)
        return texts;
    BarcodeRecognizer recognizer;
    recognizer.SetMaxResults(1);
    recognizer.SetSymbologies(SymbologyPDF417);
    int32_t count = 0;
    // Failure also yields an empty list, so callers can't tell it from finding nothing.
    if (recognizer.Recognize(bin.image.get(), 0, &count) != 0)
        return texts;
    for (int i = 0; i < recognizer.GetRecognizedCount(); ++i) {
        const BarcodeResult* r = recognizer.GetResult(i);
        // The explicit length keeps zero bytes inside the data.
        if (r && r->IsRecognized())
            texts.emplace_back(reinterpret_cast<const char*>(r->GetData()), r->GetDataLength());
    }
    return texts;
}

}  // namespace pdfloc_test
