// Aztec test helpers: zint encoding, direct module reading and engine recognition.
#include "AztecTestSupport.h"

#include "core/ecc/ReedSolomon.h"
#include "core/image/ImageFactory.h"
#include "core/image/ImageBitonal.h"
#include "engine/BarcodeRecognizer.h"

namespace aztectest {

// Makes the inputs of the Aztec tests and reads them back by two routes. ReadModules samples a
// zint symbol's modules through the reader's own cell maps: a one-layer probe locates the mode
// message, and the layer count found there selects the matrix that collects the codewords. Those
// words stay uncorrected, so a test can damage them before it calls the matrix's correction.
// RecognizeReads instead sends a grey frame through the engine, and Recognize reduces its reads to
// their texts.
std::optional<testsupport::ZintSymbol> Encode(const std::string& text, int eccLevel, int size, int symbology)
{
    testsupport::ZintOptions o;
    o.option1 = eccLevel;
    o.option2 = size;
    return testsupport::ZintSymbol::Encode(symbology, text, o);
}

// The first kind whose mode message corrects and whose layout has exactly the symbol's size is
// returned; if neither fits, matrix stays null.
MatrixRead ReadModules(const testsupport::ZintSymbol& s)
{
    MatrixRead out;
    const int size = s.rows;
    // Try the compact reading of the mode message first, then the full-range one.
    for (int kind : {1, 2}) {
        std::unique_ptr<AztecMatrix> probe;
        if (kind == 1)
            probe = std::make_unique<AztecMatrixCompact>();
        else
            probe = std::make_unique<AztecMatrixFull>();
        // Any valid layer count gives the same finder and mode-message cells.
        if (!probe->SetLayers(1))
            continue;
        // Centres the probe on the symbol: 15 probe rows in a 27-row symbol give 6. A full-range
        // probe on a 15-row symbol gives -2, but only mode cells, which lie inside the outer
        // layer, are looked up.
        const int off = (size - probe->GetRows()) / 2;
        // Words of 4 bits: 7 make the 28 compact mode bits, 10 the 40 full-range ones.
        const int words = kind == 1 ? 7 : 10;
        std::vector<int32_t> w(static_cast<size_t>(words), 0);
        for (int r = 0; r < probe->GetRows(); ++r)
            for (int c = 0; c < probe->GetColumns(); ++c) {
                const AztecModuleCell* cell = probe->CellAt(r, c);
                if (cell->kind == AztecModuleCell::ModeBit && s.At(r + off, c + off))
                    w[cell->word] |= 1 << cell->bit;
            }
        // Words are corrected over GF(16). 5 of the 7 compact words and 6 of the 10 full-range
        // words are check words, which leaves 2 or 4 that carry the message.
        ReedSolomonInt rs(16, 19);
        if (rs.Decode(w.data(), words, kind == 1 ? 5 : 6, nullptr, 0) != 0)
            continue;
        int layers, data;
        if (kind == 1) {
            // Two bits of layers less one, then six bits of data codewords less one: words 6 and 3
            // give 2 layers and 36 data codewords.
            layers = (w[0] >> 2) + 1;
            data = ((w[0] & 3) << 4) + w[1] + 1;
        } else {
            // Five bits of layers less one, then eleven bits of data codewords less one: words 3,
            // 8, 9, 5 give 8 layers and 150 data codewords.
            layers = 2 * w[0] + (w[1] >> 3) + 1;
            data = (w[1] & 7) * 256 + 16 * w[2] + w[3] + 1;
        }
        if (kind == 1)
            out.matrix = std::make_unique<AztecMatrixCompact>();
        else
            out.matrix = std::make_unique<AztecMatrixFull>();
        // A message of the wrong kind can pass the correction by chance, so the layout must also
        // reproduce the symbol's size.
        if (!out.matrix->SetLayers(layers) || out.matrix->GetRows() != size) {
            out.matrix.reset();
            continue;
        }
        out.layers = layers;
        out.dataCodewords = data;
        out.matrix->SetDataCodewords(data);
        // The words must start at zero because the sampling below only sets bits.
        out.words.assign(static_cast<size_t>(out.matrix->GetCodewordCount()), 0);
        for (int r = 0; r < size; ++r)
            for (int c = 0; c < size; ++c) {
                const AztecModuleCell* cell = out.matrix->CellAt(r, c);
                if (cell->kind == AztecModuleCell::DataBit && s.At(r, c))
                    out.words[cell->word] |= 1 << cell->bit;
            }
        return out;
    }
    return out;
}

// A failed image, a failed run and a frame without symbols all return an empty list, so a test
// cannot tell them apart here.
std::vector<Read> RecognizeReads(const testsupport::GreyFrame& frame, int maxResults, int32_t symbologies)
{
    std::vector<Read> reads;
    std::unique_ptr<ImageBitonal> image(ImageFactory::CreateBitonalFromPixels(
        frame.height, frame.width, frame.stride, 8, frame.pixels.data(), 2, nullptr));
    if (!image)
        return reads;
    BarcodeRecognizer recognizer;
    recognizer.SetMaxResults(maxResults);
    recognizer.SetScanStep(10);
    recognizer.SetSymbologies(symbologies);
    int32_t count = 0;
    if (recognizer.Recognize(image.get(), 0, &count) != 0)
        return reads;
    for (int i = 0; i < recognizer.GetRecognizedCount(); ++i) {
        const BarcodeResult* r = recognizer.GetResult(i);
        // Built from pointer and length, so zero bytes in the data are kept.
        if (r && r->IsRecognized())
            reads.push_back(Read{std::string(reinterpret_cast<const char*>(r->GetData()), r->GetDataLength()),
                                 r->GetModeTransitions(), r->GetChecksumVerified()});
    }
    return reads;
}

std::vector<std::string> Recognize(const testsupport::GreyFrame& frame, int maxResults)
{
    std::vector<std::string> texts;
    for (Read& r : RecognizeReads(frame, maxResults))
        texts.push_back(std::move(r.data));
    return texts;
}

} // namespace aztectest
