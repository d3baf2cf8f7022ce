/*
 * Sweeps QR symbols over versions, module sizes and angles, draws and binarises each one, and runs
 * the finder search on the result. The accepted locators are compared with the drawn finder
 * centres, and combinations with fewer than three matches are printed, followed by a total.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "finder_frames.h"
#include "qr/ReaderQR.h"
#include "qr/QRTestGrid.h"
using namespace findertest;
TEST(Dbg2, Symbols) {
    int fails = 0, total = 0;
    for (int v : {1, 2, 7, 10, 25}) for (double ms : {2.0, 3.0, 4.0, 6.0}) for (double deg : {0.0, 7.0, 22.5, 45.0, 90.0, 137.0, 180.0, 270.0, 300.0}) {
        auto g = qrtest::EncodeQR("FINDER TEST 12345", 2, v, -1);
        auto d = DrawModules(g.size, g.size, g.modules, ms, 4, deg);
        auto b = Binarise(d.width, d.height, d.grey);
        ReaderQR r; RecognizerOptions o{}; o.region = {0,0,b.bitmap.width-1,b.bitmap.height-1}; o.polarity = 1;
        r.FindFinderPatterns(&o, &b.bitmap);
        ++total;
        int matched = 0;
        for (int f = 0; f < 3; ++f) for (auto& l : r.locators.accepted) {
            // The tolerance is 1.5 modules, and the break counts a pattern once even if several
            // locators lie near it.
            if (std::hypot(l.centre.x - d.finderCentres[f].x, l.centre.y - d.finderCentres[f].y) < ms * 1.5) { ++matched; break; }
        }
        if (matched < 3) { ++fails; printf("v %d ms %g deg %g: acc %zu rej %zu matched %d\n", v, ms, deg, r.locators.accepted.size(), r.locators.rejected.size(), matched); }
    }
    printf("fails %d of %d\n", fails, total);
}
