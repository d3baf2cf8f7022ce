// Test-time encoder: wraps libzint so tests can build real symbols and read their module
// matrix, and derive bar/space width strings from linear symbols.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ZintOptions {
    int option1 = -1;        // zint option_1 (e.g. QR error-correction level 1..4)
    int option2 = 0;         // zint option_2 (e.g. QR version, check-digit mode)
    int option3 = 0;         // zint option_3 (e.g. QR mask as (mask + 1) << 8)
    int inputMode = 0;       // zint input_mode (DATA_MODE 0, UNICODE_MODE 1, GS1_MODE 2, ...)
    int eci = 0;
    int structAppIndex = 0;  // structured append position (1-based), 0 for none
    int structAppCount = 0;
    std::string structAppId;
    std::string primary;
};

// One encoded symbol: rows x width modules, 1 = dark.
class ZintSymbol {
public:
    // Encodes `data` with zint symbology number `symbology` (BARCODE_xxx). Returns nothing when
    // zint reports an error (warnings are kept in `warning`).
    static std::optional<ZintSymbol> Encode(int symbology, const std::string& data,
                                            const ZintOptions& options = {}, std::string* error = nullptr);

    int rows = 0;
    int width = 0;
    std::vector<uint8_t> modules;   // row-major, rows * width
    std::vector<float> rowHeights;  // zint's row heights in modules (0 where zint leaves it open)
    std::string text;               // zint's human-readable text
    int warning = 0;

    bool At(int row, int col) const { return modules[static_cast<size_t>(row) * width + col] != 0; }

    // Run lengths of one row from its first dark module to its last, bar first.
    std::vector<int> RowRuns(int row) const;
    // The same runs as a string of digits '1'..'9' (runs above 9 are clamped to '9').
    std::string RowWidthString(int row) const;
};

}  // namespace testsupport
