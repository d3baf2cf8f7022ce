// Build-time generator of the frames the Java end-to-end suite reads through the JNI: libzint
// symbols rendered to 8-bit grey and written as binary PGM files, with a manifest of what each
// frame must give (tab-separated: file, mask, status, type, symbology name, text as UTF-8 hex,
// data bytes as hex). 1D and postal results carry their text with its terminating 0 byte as
// data; the 2D, PDF417 and DataBar readers carry the decoded bytes alone, which for text
// outside ASCII are the bytes of the character set the symbol holds, not UTF-8.
// Frames whose read needs the Aztec reader's ECI records go to a manifest of their own,
// manifest-eci.tsv.
//
//   make_frames OUTPUT_DIR
//
// Sizes and conditions are those the C++ reader tests read every time: 3 to 4 pixels per
// module, upright or quarter turns, mild noise (PDF417 and DataBar as their own reader tests
// render them). Exits non-zero when zint refuses a symbol or
// a file cannot be written, so a broken fixture fails the build rather than the test.
#include <iconv.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "support/GreyRender.h"
#include "support/GreyRotate.h"
#include "support/ZintSymbol.h"

namespace {

using testsupport::GreyFrame;
using testsupport::GreyRenderOptions;
using testsupport::ZintOptions;
using testsupport::ZintSymbol;

constexpr uint32_t kDefaultMask = 0;  // the host's default: the 1D symbologies
constexpr uint32_t kMaskPostNet = 0x100000;
constexpr uint32_t kMaskPDF417 = 0x200000;
constexpr uint32_t kMaskDataMatrix = 0x400000;
constexpr uint32_t kMaskQR = 0x2000000;
constexpr uint32_t kMaskIntelligentMail = 0x4000000;
constexpr uint32_t kMaskRoyalMail = 0x8000000;
constexpr uint32_t kMaskAztec = 0x20000000;
constexpr uint32_t kMaskDataBar = 0x40000000;

struct Entry {
    std::string file;
    uint32_t mask;
    int status;         // 0 read, 1 nothing found
    uint32_t type;      // symbology bit expected (0 with status 1)
    std::string name;   // symbology name as the scanner prints it
    std::string text;   // exact text expected, UTF-8
    std::string data;   // the data bytes expected
};

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

bool WritePgm(const std::string& path, const GreyFrame& frame) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fprintf(f, "P5\n%d %d\n255\n", frame.width, frame.height) > 0;
    for (int y = 0; ok && y < frame.height; ++y)
        ok = std::fwrite(frame.pixels.data() + static_cast<size_t>(y) * frame.stride, 1,
                         static_cast<size_t>(frame.width), f) == static_cast<size_t>(frame.width);
    return std::fclose(f) == 0 && ok;
}

std::optional<ZintSymbol> Encode(int symbology, const std::string& data, const ZintOptions& options = {}) {
    std::string error;
    auto symbol = ZintSymbol::Encode(symbology, data, options, &error);
    if (!symbol)
        std::fprintf(stderr, "make_frames: zint refused %d \"%s\": %s\n", symbology, data.c_str(), error.c_str());
    return symbol;
}

// A linear symbol: its first row repeated to bars a quarter of the length high (30 modules
// at least), a 10-module quiet zone.
GreyFrame Linear(const ZintSymbol& symbol, int module, double noise, uint32_t seed) {
    const int rows = std::max(30, symbol.width / 4);
    std::vector<uint8_t> modules;
    for (int r = 0; r < rows; ++r)
        modules.insert(modules.end(), symbol.modules.begin(), symbol.modules.begin() + symbol.width);
    GreyRenderOptions o;
    o.moduleWidth = module;
    o.moduleHeight = module;
    o.quietZone = 10;
    o.noise = noise;
    o.seed = seed;
    return testsupport::RenderGrey(rows, symbol.width, modules, o);
}

// A matrix symbol, square modules, a 4-module quiet zone.
GreyFrame Matrix(const ZintSymbol& symbol, int module, double noise, uint32_t seed) {
    GreyRenderOptions o;
    o.moduleWidth = module;
    o.moduleHeight = module;
    o.quietZone = 4;
    o.noise = noise;
    o.seed = seed;
    return testsupport::RenderGrey(symbol, o);
}

// A postal symbol: bars and spaces `module` pixels wide, rows three times as high, on a
// 40-pixel margin.
GreyFrame Postal(const ZintSymbol& symbol, int module, double noise, uint32_t seed) {
    GreyRenderOptions o;
    o.moduleWidth = module;
    o.moduleHeight = 3 * module;
    o.quietZone = 0;
    const GreyFrame bare = testsupport::RenderGrey(symbol, o);
    constexpr int kMargin = 40;
    GreyFrame f;
    f.width = bare.width + 2 * kMargin;
    f.height = bare.height + 2 * kMargin;
    f.stride = f.width;
    f.pixels.assign(static_cast<size_t>(f.width) * f.height, static_cast<uint8_t>(o.light));
    for (int y = 0; y < bare.height; ++y)
        for (int x = 0; x < bare.width; ++x)
            f.pixels[static_cast<size_t>(y + kMargin) * f.stride + x + kMargin] = bare.At(x, y);
    if (noise > 0) {
        // Mild noise on the whole frame, margin included; a fixed generator keeps the build
        // reproducible.
        uint32_t x = seed * 2654435761u + 1u;
        for (uint8_t& p : f.pixels) {
            x = x * 1103515245u + 12345u;
            const int delta = static_cast<int>((x >> 16) % 9) - 4;  // -4 .. 4
            p = static_cast<uint8_t>(std::min(255, std::max(0, p + static_cast<int>(delta * noise / 4))));
        }
    }
    return f;
}

// A PDF417 symbol: each zint row three modules high, `module` pixels per module, turned by
// `degrees` in a square scene as wide as the symbol's diagonal plus 16 modules, a 4-module
// quiet zone.
GreyFrame Pdf417(const ZintSymbol& symbol, int module, double degrees, double noise, uint32_t seed) {
    const int rows = 3 * symbol.rows;
    std::vector<uint8_t> modules;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < symbol.width; ++c)
            modules.push_back(symbol.At(r / 3, c) ? 1 : 0);
    const double w = symbol.width * module, h = rows * module;
    const double side = std::sqrt(w * w + h * h) + 16 * module;
    testsupport::SceneOptions scene;
    scene.width = static_cast<int>(side);
    scene.height = static_cast<int>(side);
    scene.noise = noise;
    scene.seed = seed;
    auto placed = testsupport::PlaceSymbol(rows, symbol.width, modules, side / 2, side / 2, module, degrees);
    placed.quietZone = 4;
    return testsupport::RenderScene({placed}, scene);
}

// A GS1 DataBar symbol: bars 12 modules high, a 6-module quiet zone, mild noise.
GreyFrame DataBar(const ZintSymbol& symbol, int module, double noise, uint32_t seed) {
    GreyRenderOptions o;
    o.moduleWidth = module;
    o.moduleHeight = 12 * module;
    o.quietZone = 6;
    o.noise = noise;
    o.seed = seed;
    return testsupport::RenderGrey(symbol, o);
}

// The GS1 element string as the DataBar reader gives it: the human-readable text without
// the parentheses (or brackets) around the application identifiers.
std::string WithoutParentheses(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '(' && c != ')' && c != '[' && c != ']')
            out.push_back(c);
    return out;
}

// Text of `length` letters and digits from a fixed generator.
std::string Filler(int length, uint32_t seed) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -.";
    std::string s;
    uint32_t x = seed * 2654435761u + 12345u;
    for (int i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        s.push_back(alphabet[(x >> 16) % (sizeof alphabet - 1)]);
    }
    return s;
}

// text (UTF-8) in the character set iconv calls charset; nothing when it cannot convert it.
std::optional<std::string> Encoded(const std::string& text, const char* charset) {
    iconv_t cd = iconv_open(charset, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string in = text, out(4 * text.size() + 4, '\0');
    char* from = in.data();
    char* to = out.data();
    size_t left = in.size(), room = out.size();
    const bool ok = iconv(cd, &from, &left, &to, &room) != static_cast<size_t>(-1) && left == 0;
    iconv_close(cd);
    if (!ok) {
        std::fprintf(stderr, "make_frames: iconv cannot write \"%s\" in %s\n", text.c_str(), charset);
        return std::nullopt;
    }
    out.resize(out.size() - room);
    return out;
}

class Writer {
public:
    Writer(std::string dir, std::string manifest) : dir_(std::move(dir)), manifest_(std::move(manifest)) {}

    // data: the bytes the read must give; the text itself when absent, followed by a 0 byte
    // when terminated.
    bool Add(const std::string& file, const GreyFrame& frame, uint32_t mask, int status, uint32_t type,
             const std::string& name, const std::string& text, bool terminated,
             const std::optional<std::string>& data = std::nullopt) {
        if (frame.width <= 0 || !WritePgm(dir_ + "/" + file, frame)) {
            std::fprintf(stderr, "make_frames: cannot write %s/%s\n", dir_.c_str(), file.c_str());
            return false;
        }
        entries_.push_back({file, mask, status, type, name, text, data ? *data : terminated ? text + '\0' : text});
        return true;
    }

    bool Finish() const {
        const std::string path = dir_ + "/" + manifest_;
        std::FILE* f = std::fopen(path.c_str(), "w");
        if (!f)
            return false;
        bool ok = true;
        for (const Entry& e : entries_)
            ok = ok && std::fprintf(f, "%s\t%x\t%d\t%x\t%s\t%s\t%s\n", e.file.c_str(), e.mask, e.status,
                                    e.type, e.name.c_str(), Hex(e.text).c_str(), Hex(e.data).c_str()) > 0;
        return std::fclose(f) == 0 && ok;
    }

private:
    std::string dir_;
    std::string manifest_;
    std::vector<Entry> entries_;
};

struct LinearCase {
    const char* file;
    int zint;
    const char* data;
    uint32_t type;
    const char* name;
    const char* text;  // nullptr: zint's human-readable text (with the check digit it adds)
    int module;
    double noise;
};

constexpr LinearCase kLinear[] = {
    {"code128.pgm", BARCODE_CODE128, "OV-e2e 128 #7", 0x800, "Code 128", "OV-e2e 128 #7", 3, 0},
    {"code128_noise.pgm", BARCODE_CODE128, "0123456789012", 0x800, "Code 128", "0123456789012", 4, 6},
    {"ean13.pgm", BARCODE_EANX, "590123412345", 0x1000, "EAN-13", nullptr, 3, 0},
    {"upca.pgm", BARCODE_UPCA, "01234567890", 0x4000, "UPC-A", nullptr, 3, 4},
    {"code39.pgm", BARCODE_CODE39, "E2E-39 OK", 0x100, "Code 39", "E2E-39 OK", 3, 0},
    {"itf.pgm", BARCODE_C25INTER, "12345678", 0x2, "Interleaved 2 of 5", nullptr, 3, 0},
    {"codabar.pgm", BARCODE_CODABAR, "A40156B", 0x200, "Codabar", "40156", 3, 4},
};

struct QRCase {
    const char* file;
    int version;
    int length;   // text length, within the version's level-M byte capacity
    int module;
    double degrees;
};

constexpr QRCase kQR[] = {
    {"qr_v1.pgm", 1, 12, 4, 0},      {"qr_v1_rot90.pgm", 1, 12, 4, 90},
    {"qr_v7.pgm", 7, 110, 4, 0},     {"qr_v7_rot90.pgm", 7, 110, 4, 90},
    {"qr_v25.pgm", 25, 900, 4, 0},   {"qr_v25_rot90.pgm", 25, 900, 3, 90},
};

struct PostalCase {
    const char* file;
    int zint;
    const char* data;
    uint32_t mask;
    const char* name;
    const char* text;  // without check characters
    double noise;
};

constexpr PostalCase kPostal[] = {
    {"royalmail.pgm", 70, "SN34RD1A", kMaskRoyalMail, "Royal Mail", "SN34RD1A", 0},
    {"intelligentmail.pgm", 85, "01234567094987654321-01234567891", kMaskIntelligentMail, "Intelligent Mail",
     "0123456709498765432101234567891", 4},
    {"postnet.pgm", 40, "12345678901", kMaskPostNet, "PostNet", "12345678901", 0},
};

struct Pdf417Case {
    const char* file;
    const char* text;
    int ecLevel;
    int columns;
    int module;
    double degrees;
    double noise;
};

constexpr Pdf417Case kPdf417[] = {
    {"pdf417_text.pgm", "OV PDF417 e2e, read from Java: ref AB/77 #x", 3, 4, 3, 0, 0},
    {"pdf417_text_rot90.pgm", "PDF417 turned", 2, 3, 3, 90, 0},
    {"pdf417_digits.pgm", "27182818284590452353602874713526624977572470936999", 2, 5, 3, 0, 8},
    {"pdf417_digits_rot90.pgm", "1414213562373095048801688724209698078569671875376948", 4, 2, 3, 90, 0},
};

struct DataBarCase {
    const char* file;
    int zint;
    const char* data;  // GS1 element string with bracketed identifiers for Expanded
    const char* text;  // the element string read back, identifiers unbracketed
};

constexpr DataBarCase kDataBar[] = {
    {"databar_omni.pgm", BARCODE_DBAR_OMN, "0950110153000", "0109501101530003"},
    {"databar_limited.pgm", BARCODE_DBAR_LTD, "1234567890123", "0112345678901231"},
    {"databar_expanded.pgm", BARCODE_DBAR_EXP, "[01]98898765432106[3202]012345[15]991231",
     "0198898765432106320201234515991231"},
};

// Text outside ASCII: the data is the text in `charset` (iconv's name), the bytes zint
// writes for it.
struct CharsetCase {
    const char* file;
    int zint;
    uint32_t mask;
    const char* name;
    int inputMode;   // UNICODE_MODE: zint converts the text; DATA_MODE: it gets the bytes
    int eci;
    const char* text;
    const char* charset;
    bool needsAztecEci;
};

constexpr CharsetCase kCharsets[] = {
    // Kanji mode (zint picks it for Shift JIS double-byte text without an ECI).
    {"qr_kanji.pgm", BARCODE_QRCODE, kMaskQR, "QR Code", UNICODE_MODE, 0, "今度のバージョン", "SHIFT_JIS", false},
    {"qr_kanji_ascii.pgm", BARCODE_QRCODE, kMaskQR, "QR Code", UNICODE_MODE, 0, "今度のバージョンABC123", "SHIFT_JIS",
     false},
    // Shift JIS bytes in byte mode without an ECI, as Japanese encoders write them.
    {"qr_sjis_bytes.pgm", BARCODE_QRCODE, kMaskQR, "QR Code", DATA_MODE, 0, "[内側QRコード]", "SHIFT_JIS", false},
    {"qr_sjis_katakana.pgm", BARCODE_QRCODE, kMaskQR, "QR Code", DATA_MODE, 0, "ﾃﾞｻﾞｲﾝQR", "SHIFT_JIS", false},
    {"qr_eci26.pgm", BARCODE_QRCODE, kMaskQR, "QR Code", UNICODE_MODE, 26, "Grüße, €5 — ЖЖ", "UTF-8", false},
    {"qr_eci20.pgm", BARCODE_QRCODE, kMaskQR, "QR Code", DATA_MODE, 20, "ﾃﾞｻﾞｲﾝ内側", "SHIFT_JIS", false},
    {"datamatrix_latin1.pgm", BARCODE_DATAMATRIX, kMaskDataMatrix, "DataMatrix", UNICODE_MODE, 0, "Müller café",
     "ISO-8859-1", false},
    {"pdf417_latin1.pgm", BARCODE_PDF417, kMaskPDF417, "PDF417", UNICODE_MODE, 0, "Müller café ÀÉÎ", "ISO-8859-1",
     false},
    {"aztec_eci7.pgm", BARCODE_AZTEC, kMaskAztec, "Aztec", UNICODE_MODE, 7, "ЖЖ", "ISO-8859-5", true},
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_frames OUTPUT_DIR\n");
        return 2;
    }
    Writer out(argv[1], "manifest.tsv");
    Writer eciOut(argv[1], "manifest-eci.tsv");
    uint32_t seed = 1;

    for (const LinearCase& c : kLinear) {
        auto symbol = Encode(c.zint, c.data);
        if (!symbol)
            return 1;
        if (!out.Add(c.file, Linear(*symbol, c.module, c.noise, seed++), kDefaultMask, 0, c.type, c.name,
                     c.text ? std::string(c.text) : symbol->text, true))
            return 1;
    }

    // A Code 128 frame asked for QR only: nothing is found.
    {
        auto symbol = Encode(BARCODE_CODE128, "OV-e2e 128 #7");
        if (!symbol || !out.Add("code128_qr_mask.pgm", Linear(*symbol, 3, 0, seed++), kMaskQR, 1, 0, "-", "",
                                 false))
            return 1;
    }

    for (const QRCase& c : kQR) {
        ZintOptions o;
        o.option1 = 2;  // level M
        o.option2 = c.version;
        const std::string text = Filler(c.length, static_cast<uint32_t>(c.version));
        auto symbol = Encode(BARCODE_QRCODE, text, o);
        if (!symbol)
            return 1;
        if (symbol->width != 4 * c.version + 17) {
            std::fprintf(stderr, "make_frames: %s came out %d modules wide\n", c.file, symbol->width);
            return 1;
        }
        GreyFrame frame = Matrix(*symbol, c.module, 3, seed++);
        if (c.degrees != 0)
            frame = testsupport::RotateGrey(frame, c.degrees, 210, 2 * c.module);
        if (!out.Add(c.file, frame, kMaskQR, 0, kMaskQR, "QR Code", text, false))
            return 1;
    }

    {
        const std::string text = "OV DataMatrix e2e 0042";
        auto symbol = Encode(BARCODE_DATAMATRIX, text);
        if (!symbol || !out.Add("datamatrix.pgm", Matrix(*symbol, 4, 3, seed++), kMaskDataMatrix, 0,
                                kMaskDataMatrix, "DataMatrix", text, false))
            return 1;
        GreyFrame turned = testsupport::RotateGrey(Matrix(*symbol, 4, 0, seed++), 90, 210, 8);
        if (!out.Add("datamatrix_rot90.pgm", turned, kMaskDataMatrix, 0, kMaskDataMatrix, "DataMatrix", text,
                     false))
            return 1;
    }

    // Aztec: a compact symbol upright and a full-range one turned a quarter.
    {
        const std::string compact = "OV Aztec e2e 1";
        auto symbol = Encode(BARCODE_AZTEC, compact);
        if (!symbol || !out.Add("aztec_compact.pgm", Matrix(*symbol, 4, 3, seed++), kMaskAztec, 0, kMaskAztec,
                                "Aztec", compact, false))
            return 1;
        ZintOptions o;
        o.option2 = 7;  // full range, 2 layers
        const std::string full = "Full-range Aztec read from Java";
        symbol = Encode(BARCODE_AZTEC, full, o);
        if (!symbol)
            return 1;
        GreyFrame turned = testsupport::RotateGrey(Matrix(*symbol, 4, 0, seed++), 90, 210, 8);
        if (!out.Add("aztec_full_rot90.pgm", turned, kMaskAztec, 0, kMaskAztec, "Aztec", full, false))
            return 1;
    }

    for (const PostalCase& c : kPostal) {
        auto symbol = Encode(c.zint, c.data);
        if (!symbol || !out.Add(c.file, Postal(*symbol, 3, c.noise, seed++), c.mask, 0, c.mask, c.name, c.text, true))
            return 1;
    }

    for (const Pdf417Case& c : kPdf417) {
        ZintOptions o;
        o.option1 = c.ecLevel;
        o.option2 = c.columns;
        auto symbol = Encode(BARCODE_PDF417, c.text, o);
        if (!symbol || !out.Add(c.file, Pdf417(*symbol, c.module, c.degrees, c.noise, seed++), kMaskPDF417, 0,
                                kMaskPDF417, "PDF417", c.text, false))
            return 1;
    }

    // DataBar gives the element string: Omnidirectional and Limited the (01) identifier and
    // the 14 digits with the check digit zint adds, Expanded the identifiers and fields as
    // encoded.
    for (const DataBarCase& c : kDataBar) {
        ZintOptions o;
        if (c.zint == BARCODE_DBAR_EXP)
            o.inputMode = GS1_MODE;
        auto symbol = Encode(c.zint, c.data, o);
        if (!symbol)
            return 1;
        // zint's human-readable text, unbracketed, must be the expected element string.
        if (WithoutParentheses(symbol->text) != c.text) {
            std::fprintf(stderr, "make_frames: %s encodes \"%s\", not \"%s\"\n", c.file, symbol->text.c_str(),
                         c.text);
            return 1;
        }
        if (!out.Add(c.file, DataBar(*symbol, 3, 6, seed++), kMaskDataBar, 0, kMaskDataBar, "GS1 DataBar", c.text,
                     false))
            return 1;
    }

    for (const CharsetCase& c : kCharsets) {
        const std::optional<std::string> bytes = Encoded(c.text, c.charset);
        if (!bytes)
            return 1;
        ZintOptions o;
        o.inputMode = c.inputMode;
        o.eci = c.eci;
        auto symbol = Encode(c.zint, c.inputMode == DATA_MODE ? *bytes : std::string(c.text), o);
        if (!symbol)
            return 1;
        const GreyFrame frame = c.zint == BARCODE_PDF417 ? Pdf417(*symbol, 3, 0, 0, seed++)
                                                         : Matrix(*symbol, 4, 3, seed++);
        Writer& w = c.needsAztecEci ? eciOut : out;
        if (!w.Add(c.file, frame, c.mask, 0, c.mask, c.name, c.text, false, bytes))
            return 1;
    }

    if (!out.Finish() || !eciOut.Finish()) {
        std::fprintf(stderr, "make_frames: cannot write the manifest\n");
        return 1;
    }
    return 0;
}
