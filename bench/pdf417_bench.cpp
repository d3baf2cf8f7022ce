// Time of one recognise call with only the PDF417 bit in the mask, on 640x480 (2-pixel modules)
// and 1280x720 (3-pixel modules) grey frames: an empty lit and noisy background, a readable
// symbol of 56 rows and 12 data columns, and the same symbol with random data modules (start,
// stop and row indicators intact), which frames but never decodes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "core/image/ImageFactory.h"
#include "HostRecognition.h"
#include "engine/BarcodeRecognizer.h"
#include "core/result/SymbologyMask.h"

namespace {

// 56 rows of 12 data columns at error-correction level 5 (273 modules), one hex digit for
// four modules, the most significant bit first, 1 dark.
const char* const kSymbol[] = {
    "ff54563030b1dd470f746416c2cc410884827758e32f7914108850843732a041fd148",
    "ff5475903e5b9883ad70462e82fb3da704c4f64178b23d97d9efd47641cbeb39fd148",
    "ff547eb423c89d9fadf44478dbcdf50edce5f14e1327cc5d97ce7ae7afb359f9fd148",
    "ff545204377311dc4d046441420bb98bbc8ee2751c3dd1905b0ec4c77b1348c1fd148",
    "ff5475e738235e450f0857a14223d1f1daf96e42f0bd241f342becf7a3635e31fd148",
    "ff5475f1379190e2cbb0741d32a1e1c6be9f626c17a79dd3e76f37d43b73afcdfd148",
    "ff54688c32c71c25c8263598833b994f3cee44477134119105082e7624334581fd148",
    "ff547a412fb3dae08c5d0417a3c90984f6e08d7c8b382c5e836e21a7822ba681fd148",
    "ff547d393b3f5df4cfd3b464e20e99cbe2ce17479b2e671074cf5f671afbd3c9fd148",
    "ff547423a0b31ec4edef371d4317798298db6070972098d6620cee668583a171fd148",
    "ff5469e6227a17d9ef4286678a0bedc862becf6b823e68582f6dbc1719ca9e21fd148",
    "ff547d1d2fded760e9f684907a1a710e16d82f471ba8c7d393083a672f8ba3e9fd148",
    "ff54502830a3105cef746477129e79dc8882c658e337bcdc750c5de414134119fd148",
    "ff547a31be5b9987af0cd7921213d1a70489e85f67be859ee72fd47641cba305fd148",
    "ff5472bf20e99fa768c9c4790a6b81064eefca5cce27d91d97c9e904385b28f9fd148",
    "ff544b9c3b131ef66e85c441423b89b6c0c258751c3dd191dc4a79e7b91a58c1fd148",
    "ff547a1120bc9e450f18d71deb90c582e4f96e661ebc335b782e77a7a363a1a1fd148",
    "ff5472f937919074c920f61af3a8fd709883a6518fa72613ec2f37d4193b2fc5fd148",
    "ff5476ce38e91890c828259882110904eeb1c65ef23411910508ee26db0392e1fd148",
    "ff54683a31075ae08c5d05f67b4e0913d082f279143c635823ac83960b8b41c9fd148",
    "ff54490f3b3f5be888f1b4d7033c2dcafc9c264f98bb2f9cf5cf5f671afa4df1fd148",
    "ff5449ef23b89a160b9c44177317791dc4ea387ba320b6166208442413bb2779fd148",
    "ff54796624f41e10af428447a3e3b5f2dcc41d6b82317417d9ef46c7cc8b9621fd148",
    "ff5464fca1c59760e83a6751fb70b91e44c8fd4f3ba7cede6fa876e72f8b64f1fd148",
    "ff545984214210dccc9cf7ceba9e79dc888ee26823220a105dcc5de47712cc81fd148",
    "ff544bc13f51d8ba082f47921309edc11af2287842bd0a111e8f04565e1b2fb9fd148",
    "ff547d9ebbe99fa768c9c41d3395f9bc8c87165cce20e99ebece35f4fb1323f5fd148",
    "ff546c443b131dec486f7760b30531b6c0e12e4131acc419dcca79e77222cfbdfd148",
    "ff5479212fb3df46eccf1417db90c57d9ed70462e820bd1e484e33970cebc905fd148",
    "ff54482f2ec1d3ed0920f434e2fdc5d9faefa653bf27261074ce5f1670bb60bdfd148",
    "ff544861a0b9d890c8ee2693037731058cb1c66f79b8ea18bbcc14c6db0321b9fd148",
    "ff5464e0b8869e08af242427a34e0913d0becf7a14333c505f6ec715f67a4f41fd148",
    "ff5478bd3f4ed19388f214d702f8d17ef6bb074fb43b2f93d20870b6c17b17e5fd148",
    "ff54760b3decda160b9c4477132c7184b0ea387ba323b894f3cee44416324109fd148",
    "ff54591fb6f05c672e3bd7218b05c9f2dccc3d7866bc90909e8d3827cc8bc8a1fd148",
    "ff547e6ea0e99241ec35e751fb70b9074cfd3b464e27d85e6fa832777e53e6f5fd148",
    "ff5445dc312190504c9cf73a421b8dec4ebde46823220a11dc4db60612c22cc1fd148",
    "ff546470bf51d9072becf69c1227a105e4f22878c6b8ef5c862c17272c8247a1fd148",
    "ff54664f37d111e369ae06785b95f9bc8c83a64907b0d79ebece35f41d326439fd148",
    "ff544d88342c1738882c3760b338c5c748f746416c2cc410884827758e3336c1fd148",
    "ff54790db9de9e8d8f1147c76be5b9883ad70462e82fb3da70489e84179390c9fd148",
    "ff545c862ec1d074cea3f6e1723c89d9fadf44478da6b810edce5f14e1333179fd148",
    "ff547ba621b99939ef9d769302ee411dc4e85c441420bb98bbc8ee2751c2271dfd148",
    "ff54761d320e582e2cbc3613db8235e450f0857a14223d1f1daf96e620ebb0e5fd148",
    "ff546617baf91193883a672bf379190e2cbb0741d33a8fd70989f626c17ae31dfd148",
    "ff545dd03bd890deeec166f3932c710a1086e6598833b994f3cee44477122281fd148",
    "ff5471643d1b1f32282f159f42fb3dae08c5d0417a3c90984f6e08d791438b11fd148",
    "ff54614fa1db9241e869c5fb8bb3f5df4cfd3b464e20e99cafcce17479b3e175fd148",
    "ff547728312191dc4d2605dc820b31d898ef6271d4317798298db6070972230dfd148",
    "ff547e6b3c115978685e17a48227a17d9ef4286678a0bedc862becf6b823e691fd148",
    "ff544e9838d7d1e42897863e4b1f258f92c7c963e4afce915e098474f0927431fd148",
    "ff544c6422881ac70cee642483cf29dec2bba061b1b0d996c20dc614dd822141fd148",
    "ff5466f42e9f18b82f9947c653d205fb4cd1c15e27a1791f94ee8e65e9e389cdfd148",
    "ff5477a739a7dd47ecbf2682fb7e653ca0ccbc4f31a75817b9cb83775f437a19fd148",
    "ff546612361110448e714461a3dd313bcc86647377b6331b1ce90c374de3b891fd148",
    "ff545d0fb09edd386bf6e57843c415c8d08d7e7b323d985f7baf9a476e43f32dfd148",
};
constexpr int kSymbolRows = 56;
// The width is not a multiple of four: 273 = 68 * 4 + 1, so each row string has 69 digits and the
// last one carries a single module in its top bit. The same number splits into 17 + 17 + 12 * 17 +
// 17 + 18 modules for start pattern, left indicator, data columns, right indicator and stop
// pattern.
constexpr int kSymbolWidth = 273;
// Modules of the data columns: after the start pattern and the left row indicator, before the
// right row indicator and the stop pattern.
constexpr int kDataBegin = 34, kDataEnd = kSymbolWidth - 35;

// Looks one module up in the packed rows and returns true for dark. Column 9 falls in digit 2,
// which is '5' (0101) in the first row; the shift is 3 - 1 = 2 and the bit found is 1. Neither
// index is checked, so callers must stay below kSymbolRows and kSymbolWidth.
bool SymbolModule(int row, int column)
{
    const char digit = kSymbol[row][column / 4];
    // Only digits and lower-case letters convert properly: 'f' gives 15, but an upper-case 'A'
    // would give -22. Rows added to the table must keep to lower case.
    const int value = digit <= '9' ? digit - '0' : digit - 'a' + 10;
    return (value >> (3 - column % 4)) & 1;
}

// The third benchmark argument is cast straight to this type, so the order of the enumerators has
// to agree with the numbers 0, 1 and 2 in the Args lists.
enum class Content { None, Readable, Undecodable };

// Paints the background over the whole frame first, then stamps the dark modules on top. The
// background uses up the same random draws whatever the content is, so at a given size the three
// kinds of frame share it pixel for pixel and differ only in the symbol.
std::vector<uint8_t> MakeFrame(int width, int height, Content content)
{
    std::vector<uint8_t> grey(static_cast<size_t>(width) * height);
    // A fixed seed gives the same frame on each run with the same standard library, which keeps
    // timings of separate runs comparable.
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 6.0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Brightness falls linearly from 200 in the top left corner to nearly 140 in the
            // bottom right one, with noise of standard deviation 6 added. The next line clamps
            // before the cast, because converting a double that does not fit into uint8_t is
            // undefined.
            double v = 200.0 * (1.0 - 0.3 * (x + y) / double(width + height)) + noise(rng);
            grey[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    if (content == Content::None)
        return grey;
    // At 640x480 the symbol covers 546x336 pixels and starts at (47, 72); at 1280x720 it covers
    // 819x504 and starts at (230, 108). A new frame size must be at least as large as its symbol,
    // since the loops below index the buffer directly from these origins.
    const int module = width >= 1280 ? 3 : 2, rowHeight = 3 * module;
    const int x0 = (width - kSymbolWidth * module) / 2;
    const int y0 = (height - kSymbolRows * rowHeight) / 2;
    for (int r = 0; r < kSymbolRows; ++r)
        for (int c = 0; c < kSymbolWidth; ++c) {
            bool dark = SymbolModule(r, c);
            // One draw is made for each module, not for each pixel, so a random module is still a
            // solid block of the right size. Only columns 34 to 237 are replaced, which are the
            // 204 modules of the 12 data columns.
            if (content == Content::Undecodable && c >= kDataBegin && c < kDataEnd)
                dark = rng() % 2 != 0;
            // Light modules are not painted: they keep the uneven, noisy background, while dark
            // ones get the flat value 35.
            if (!dark)
                continue;
            for (int dy = 0; dy < rowHeight; ++dy)
                for (int dx = 0; dx < module; ++dx)
                    grey[static_cast<size_t>(y0 + r * rowHeight + dy) * width + x0 + c * module + dx] = 35;
        }
    return grey;
}

void BM_RecognizePDF417(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const Content content = static_cast<Content>(state.range(2));
    // The frame is built once, before the timing helper is entered, and has to stay alive during
    // that call because only a raw pointer to its pixels is passed.
    const std::vector<uint8_t> grey = MakeFrame(width, height, content);
    const int32_t found = benchhost::TimeRecognise(state, grey.data(), width, height, width, SymbologyPDF417);
    // A negative value is no result count, so neither the checks nor the counter below may use it.
    if (found < 0)
        return;
    // These two checks tie the timing to the intended work: a readable symbol must give exactly
    // one result, and the empty and undecodable frames none. Otherwise the run is marked as failed
    // instead of giving a misleading time.
    if (content == Content::Readable && found != 1)
        state.SkipWithError("the symbol was not read");
    if (content != Content::Readable && found != 0)
        state.SkipWithError("a symbol was reported");
    state.counters["results"] = found;
}

} // namespace

// symbol: 0 none, 1 readable, 2 undecodable
BENCHMARK(BM_RecognizePDF417)
    ->ArgNames({"width", "height", "symbol"})
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({640, 480, 2})
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->Args({1280, 720, 2})
    ->Unit(benchmark::kMillisecond);
