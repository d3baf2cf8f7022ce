// The native library's contract as a Java application sees it, run in a real JVM (with
// -Xcheck:jni under CTest). Argument: the bundled sample image (optional).
package ovtest;

import com.tolvaric.Ostrevane.OVAPI.OVAPI;
import com.tolvaric.Ostrevane.OVAPI.OVResult;
import com.tolvaric.Ostrevane.OVAPI.OVResultIdentLocation;

import java.awt.image.BufferedImage;
import java.io.File;
import java.util.Arrays;
import java.util.Random;
import javax.imageio.ImageIO;

public final class OVAPITest {
    private static final String NO_VALUES = "No values found!";
    private static final String BLURRED = "Image is blurred!";
    private static final String INVALID_TYPE = "Invalid Barcode Type Requested!";

    private static OVAPI api;

    private OVAPITest() {}

    // ---- frames ---------------------------------------------------------------------------

    // A grey frame as bytes at bitsPerPixel (8 grey, 16 RGB565 little-endian, 32 ARGB_8888
    // with byte 0 unused), rows stride bytes apart; padding bytes are filled with pad.
    static byte[] frame(int[] grey, int width, int height, int bitsPerPixel, int stride, int pad) {
        byte[] out = new byte[stride * height];
        Arrays.fill(out, (byte) pad);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                int v = grey[y * width + x];
                int at = y * stride + x * (bitsPerPixel / 8);
                if (bitsPerPixel == 8) {
                    out[at] = (byte) v;
                } else if (bitsPerPixel == 16) {
                    int p = ((v >> 3) << 11) | ((v >> 2) << 5) | (v >> 3);
                    out[at] = (byte) p;
                    out[at + 1] = (byte) (p >> 8);
                } else {
                    out[at] = 0;
                    out[at + 1] = (byte) v;
                    out[at + 2] = (byte) v;
                    out[at + 3] = (byte) v;
                }
            }
        return out;
    }

    static int[] uniform(int width, int height, int value) {
        int[] g = new int[width * height];
        Arrays.fill(g, value);
        return g;
    }

    // Vertical stripes of 0 and 255, period bar * 2: a row with steep full-scale edges.
    static void stripeRow(int[] g, int width, int y, int bar) {
        for (int x = 0; x < width; x++)
            g[y * width + x] = (x / bar) % 2 == 0 ? 255 : 0;
    }

    static int[] stripes(int width, int height, int bar) {
        int[] g = new int[width * height];
        for (int y = 0; y < height; y++)
            stripeRow(g, width, y, bar);
        return g;
    }

    // Squares of side cell, alternately dark and bright: every tile of the binariser holds
    // both levels in equal parts, so the rendering is dark exactly where the frame is.
    static int[] checkerboard(int width, int height, int cell, int dark, int bright) {
        int[] g = new int[width * height];
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                g[y * width + x] = ((x / cell) + (y / cell)) % 2 == 0 ? dark : bright;
        return g;
    }

    // ---- reference conversions -------------------------------------------------------------

    static int clamp(int v) {
        return v < 0 ? 0 : Math.min(v, 255);
    }

    // NV21 to RGB565 with integer arithmetic (>> rounding toward minus infinity). Chroma that
    // lies beyond the (int)(w * h * 1.5) bytes of an odd-sized frame counts as 128.
    static byte[] nv21Reference(byte[] yuv, int w, int h) {
        byte[] out = new byte[w * h * 2];
        long available = (long) ((double) (w * h) * 1.5);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                long c = (long) w * h + (long) w * (y / 2) + 2 * (x / 2);
                int v = (c < available ? yuv[(int) c] & 255 : 128) - 128;
                int u = (c + 1 < available ? yuv[(int) c + 1] & 255 : 128) - 128;
                int luma = yuv[y * w + x] & 255;
                int b = clamp(luma + ((u * 454) >> 8));
                int g = clamp(luma - ((u * 88 + v * 183) >> 8));
                int r = clamp(luma + ((v * 359) >> 8));
                int i = 2 * (y * w + x);
                out[i] = (byte) ((b >> 3) | (((g >> 2) & 7) << 5));
                out[i + 1] = (byte) ((r & 0xF8) | (g >> 5));
            }
        return out;
    }

    // ---- result checks ---------------------------------------------------------------------

    static void expectNoResult(OVResult r, int status, String message, String what) {
        Check.isTrue(r != null, what + ": result object");
        if (r == null)
            return;
        Check.equal(status, r.status, what + ": status");
        Check.equal(message, r.text, what + ": message");
        Check.isTrue(r.data != null && r.data.length == 0, what + ": empty data array");
        Check.equal(0, r.dataLength, what + ": data length");
        Check.equal(0, r.type, what + ": type");
        Check.equal(0, r.confidence, what + ": confidence");
        Check.equal(0, r.reserved1, what + ": first long");
        Check.equal(0, r.reserved2, what + ": last long");
        OVResultIdentLocation[] corners = {r.corner1, r.corner2, r.corner3, r.corner4};
        for (OVResultIdentLocation c : corners)
            Check.isTrue(c != null && c.x == 0 && c.y == 0, what + ": corner at (0, 0)");
    }

    static OVResult recognise(byte[] image, int w, int h, int stride, int bpp, long types, boolean blur) {
        return api.JNIRecognizeImage(image, w, h, stride, bpp, types, blur);
    }

    // Resets the blur gate's count of rejected frames with one sharp frame.
    static void resetBlurGate() {
        int w = 64, h = 16;
        OVResult r = recognise(frame(stripes(w, h, 4), w, h, 8, w, 0), w, h, w, 8, 0, true);
        Check.isTrue(r != null && r.status != OVResult.STATUS_BLURRED, "sharp frame passes the blur gate");
    }

    // ---- groups ----------------------------------------------------------------------------

    static void version() {
        Check.equal("10.0.0.9", api.JNIWorkerLibraryVersion(), "version");
        Check.equal("10.0.0.9", api.JNIWorkerLibraryVersion(), "version, second call");
    }

    static void nv21Conversion() {
        Random random = new Random(20261221);
        int[][] sizes = {{2, 2}, {4, 2}, {16, 12}, {64, 48}, {640, 480}, {1, 1}, {1, 2}, {2, 1},
                         {3, 3}, {3, 4}, {4, 3}, {5, 7}, {7, 5}, {33, 17}};
        for (int[] s : sizes) {
            int w = s[0], h = s[1];
            int n = (int) ((double) (w * h) * 1.5);
            byte[] yuv = new byte[n];
            random.nextBytes(yuv);
            byte[] got = api.JNIYUVtoRGB565(yuv, w, h);
            Check.equalBytes(nv21Reference(yuv, w, h), got, "NV21 " + w + "x" + h);
            // A longer array changes nothing: only the frame's own bytes are read.
            byte[] longer = Arrays.copyOf(yuv, n + 64);
            Arrays.fill(longer, n, n + 64, (byte) 0x11);
            Check.equalBytes(got, api.JNIYUVtoRGB565(longer, w, h), "NV21 " + w + "x" + h + " in a longer array");
        }
        // Extremes: white and black with neutral chroma.
        byte[] white = {(byte) 255, (byte) 255, (byte) 255, (byte) 255, (byte) 128, (byte) 128};
        Check.equalBytes(new byte[] {-1, -1, -1, -1, -1, -1, -1, -1}, api.JNIYUVtoRGB565(white, 2, 2), "NV21 white");
        byte[] black = {0, 0, 0, 0, (byte) 128, (byte) 128};
        Check.equalBytes(new byte[8], api.JNIYUVtoRGB565(black, 2, 2), "NV21 black");
    }

    static void nv21HostileInput() {
        byte[] small = new byte[6];
        Object[][] cases = {
            {null, 2, 2, "null array"},
            {small, 0, 2, "width 0"},
            {small, 2, 0, "height 0"},
            {small, -2, -2, "negative sizes"},
            {small, 4, 2, "array shorter than the frame"},
            {small, 65536, 65536, "32-bit overflow of width * height"},
            {small, Integer.MAX_VALUE, 1, "width at the int limit"},
            {new byte[1 << 20], 1 << 15, 1 << 15, "frame above the size cap"},
        };
        for (Object[] c : cases) {
            byte[] out = api.JNIYUVtoRGB565((byte[]) c[0], (Integer) c[1], (Integer) c[2]);
            Check.isTrue(out != null && out.length == 0, "NV21 " + c[3] + ": empty array");
        }
    }

    static void noResultObjects() {
        int w = 48, h = 32;
        for (int bpp : new int[] {8, 16, 32}) {
            byte[] blank = frame(uniform(w, h, 255), w, h, bpp, w * bpp / 8, 0);
            OVResult r = recognise(blank, w, h, w * bpp / 8, bpp, 0, false);
            expectNoResult(r, OVResult.STATUS_NO_VALUES, NO_VALUES, "blank frame " + bpp + " bpp");
            Check.isTrue(r.corner1 == r.corner2 && r.corner2 == r.corner3 && r.corner3 == r.corner4,
                         "one location object for all four corners");
        }
    }

    static void symbologyMask() {
        int w = 48, h = 32;
        byte[] blank = frame(uniform(w, h, 200), w, h, 8, w, 0);
        long[] invalid = {0x80000000L, 0xFFFFFFFFL, -1L, 0x1_80000000L, Long.MIN_VALUE | 0x80000001L};
        for (long types : invalid) {
            expectNoResult(recognise(blank, w, h, w, 8, types, false), OVResult.STATUS_INVALID_TYPE,
                           INVALID_TYPE, String.format("types 0x%x", types));
            // The mask is judged before the frame: even a missing frame gets status 6.
            expectNoResult(recognise(null, 0, 0, 0, 8, types, true), OVResult.STATUS_INVALID_TYPE,
                           INVALID_TYPE, String.format("types 0x%x without frame", types));
        }
        long[] valid = {0L, 0x100000000L, 0x7FFFFFFFL, 0x187ffffL, 0xFFFFFFFF_00000000L, 1L};
        for (long types : valid)
            expectNoResult(recognise(blank, w, h, w, 8, types, false), OVResult.STATUS_NO_VALUES, NO_VALUES,
                           String.format("types 0x%x", types));
    }

    static void blurGate() {
        int w = 64, h = 16;
        byte[] flat = frame(uniform(w, h, 128), w, h, 8, w, 0);
        resetBlurGate();
        for (int i = 1; i <= 4; i++)
            expectNoResult(recognise(flat, w, h, w, 8, 0, true), OVResult.STATUS_BLURRED, BLURRED,
                           "uniform frame " + i);
        expectNoResult(recognise(flat, w, h, w, 8, 0, true), OVResult.STATUS_NO_VALUES, NO_VALUES,
                       "fifth uniform frame goes through");
        expectNoResult(recognise(flat, w, h, w, 8, 0, true), OVResult.STATUS_BLURRED, BLURRED,
                       "the count starts again after the fifth");

        // A sharp frame in between resets the count.
        resetBlurGate();
        for (int i = 1; i <= 2; i++)
            expectNoResult(recognise(flat, w, h, w, 8, 0, true), OVResult.STATUS_BLURRED, BLURRED, "before reset " + i);
        resetBlurGate();
        for (int i = 1; i <= 4; i++)
            expectNoResult(recognise(flat, w, h, w, 8, 0, true), OVResult.STATUS_BLURRED, BLURRED, "after reset " + i);
        expectNoResult(recognise(flat, w, h, w, 8, 0, true), OVResult.STATUS_NO_VALUES, NO_VALUES, "after reset 5");

        // Calls without the check neither count nor reset.
        resetBlurGate();
        for (int i = 1; i <= 2; i++)
            recognise(flat, w, h, w, 8, 0, true);
        expectNoResult(recognise(flat, w, h, w, 8, 0, false), OVResult.STATUS_NO_VALUES, NO_VALUES, "no check");
        byte[] sharp = frame(stripes(w, h, 4), w, h, 8, w, 0);
        recognise(sharp, w, h, w, 8, 0, false);
        for (int i = 3; i <= 4; i++)
            expectNoResult(recognise(flat, w, h, w, 8, 0, true), OVResult.STATUS_BLURRED, BLURRED, "still counting " + i);
        expectNoResult(recognise(flat, w, h, w, 8, 0, true), OVResult.STATUS_NO_VALUES, NO_VALUES, "fifth after pause");
    }

    // The gate looks at the middle row only, in every pixel format and with padded rows.
    static void blurGateMiddleRow() {
        int w = 64, h = 15; // middle row 7
        int[] sharpMiddle = uniform(w, h, 128);
        stripeRow(sharpMiddle, w, h / 2, 4);
        int[] blurredMiddle = stripes(w, h, 4);
        Arrays.fill(blurredMiddle, (h / 2) * w, (h / 2 + 1) * w, 128);
        for (int bpp : new int[] {8, 16, 32})
            for (int padding : new int[] {0, 3, 64}) {
                int stride = w * bpp / 8 + padding;
                String what = bpp + " bpp, stride " + stride;
                resetBlurGate();
                byte[] a = frame(sharpMiddle, w, h, bpp, stride, 0);
                Check.equal(OVResult.STATUS_NO_VALUES, recognise(a, w, h, stride, bpp, 0, true).status,
                            "sharp middle row passes, " + what);
                byte[] b = frame(blurredMiddle, w, h, bpp, stride, 255);
                Check.equal(OVResult.STATUS_BLURRED, recognise(b, w, h, stride, bpp, 0, true).status,
                            "blurred middle row is rejected, " + what);
            }
        resetBlurGate();
    }

    static void binariseRenderings() {
        int w = 64, h = 64;
        int[] grey = checkerboard(w, h, 8, 30, 220);
        for (int bpp : new int[] {8, 16, 32})
            for (int padding : new int[] {0, 4, 13}) {
                int stride = w * bpp / 8 + padding;
                String what = "binarise " + bpp + " bpp, stride " + stride;
                byte[] input = frame(grey, w, h, bpp, stride, 0x5A);
                byte[] out = api.JNIBinarizeImage(input, w, h, stride, bpp);
                if (bpp == 8) {
                    // RGB565, packed, two bytes a pixel.
                    byte[] expected = new byte[w * h * 2];
                    for (int i = 0; i < w * h; i++)
                        if (grey[i] > 125)
                            expected[2 * i] = expected[2 * i + 1] = -1;
                    Check.equalBytes(expected, out, what);
                } else {
                    // The input's layout, pixels replaced by the rendering, padding untouched.
                    byte[] expected = input.clone();
                    int size = bpp / 8;
                    for (int y = 0; y < h; y++)
                        for (int x = 0; x < w; x++) {
                            boolean bright = grey[y * w + x] > 125;
                            int at = y * stride + x * size;
                            for (int k = 0; k < size; k++)
                                expected[at + k] = (byte) (bright ? 0xFF : 0x00);
                            if (size == 4)
                                expected[at + 3] = (byte) 0xFF; // 0xFF000000 little-endian
                        }
                    Check.equalBytes(expected, out, what);
                }
            }
    }

    static void binariseOtherDepths() {
        int w = 8, h = 4, stride = 24;
        byte[] input = new byte[stride * h];
        new Random(7).nextBytes(input);
        Check.equalBytes(input, api.JNIBinarizeImage(input, w, h, stride, 24), "24 bpp comes back unchanged");
        byte[] longer = Arrays.copyOf(input, input.length + 10);
        Check.equalBytes(input, api.JNIBinarizeImage(longer, w, h, stride, 24), "24 bpp: height * stride bytes");
        for (int bpp : new int[] {0, 1, 4, 7, 12, 15, 31, 33, 64, -8}) {
            byte[] out = api.JNIBinarizeImage(input, w, h, stride, bpp);
            Check.isTrue(out != null && out.length == 0, "binarise " + bpp + " bpp: empty array");
        }
    }

    // Sizes, strides and arrays that do not describe a readable frame.
    static Object[][] hostileFrames() {
        byte[] a = new byte[64 * 64 * 4];
        return new Object[][] {
            // image, width, height, stride, bpp, description
            {null, 8, 8, 8, 8, "null array"},
            {a, 0, 8, 8, 8, "width 0"},
            {a, 8, 0, 8, 8, "height 0"},
            {a, -8, 8, 8, 8, "negative width"},
            {a, 8, -8, 8, 8, "negative height"},
            {a, 8, 8, 0, 8, "stride 0"},
            {a, 8, 8, -8, 8, "negative stride"},
            {a, 8, 8, 7, 8, "stride shorter than a grey row"},
            {a, 8, 8, 15, 16, "stride shorter than an RGB565 row"},
            {a, 8, 8, 31, 32, "stride shorter than an ARGB row"},
            {a, 64, 65, 64 * 4, 32, "array one row short"},
            {new byte[63], 8, 8, 8, 8, "array one byte short"},
            {new byte[0], 1, 1, 1, 8, "empty array"},
            {a, 65536, 65536, 65536, 8, "height * stride beyond 32 bits"},
            {a, 1, Integer.MAX_VALUE, Integer.MAX_VALUE, 8, "sizes at the int limit"},
            {new byte[1 << 20], 1 << 14, 1 << 14, 1 << 14, 8, "frame above the pixel cap"},
            {a, 8, 8, 8, 12, "12 bpp"},
            {a, 8, 8, 8, 1, "1 bpp"},
            {a, 8, 8, 8, 0, "0 bpp"},
            {a, 8, 8, 64, 64, "64 bpp"},
        };
    }

    static void hostileInput() {
        resetBlurGate();
        for (Object[] c : hostileFrames()) {
            byte[] image = (byte[]) c[0];
            int w = (Integer) c[1], h = (Integer) c[2], stride = (Integer) c[3], bpp = (Integer) c[4];
            for (boolean blur : new boolean[] {false, true})
                expectNoResult(recognise(image, w, h, stride, bpp, 0, blur), OVResult.STATUS_NO_VALUES, NO_VALUES,
                               "recognise, " + c[5] + (blur ? ", blur check" : ""));
            byte[] out = api.JNIBinarizeImage(image, w, h, stride, bpp);
            Check.isTrue(out != null && out.length == 0, "binarise, " + c[5] + ": empty array");
        }
        // 24 bits per pixel is no recognisable format either.
        byte[] rgb = new byte[8 * 8 * 3];
        expectNoResult(recognise(rgb, 8, 8, 24, 24, 0, false), OVResult.STATUS_NO_VALUES, NO_VALUES, "recognise 24 bpp");
        // Hostile frames never moved the blur count: four uniform frames are still rejected.
        int w = 64, h = 16;
        byte[] flat = frame(uniform(w, h, 128), w, h, 8, w, 0);
        for (int i = 1; i <= 4; i++)
            Check.equal(OVResult.STATUS_BLURRED, recognise(flat, w, h, w, 8, 0, true).status,
                        "blur count untouched by hostile frames " + i);
        resetBlurGate();
    }

    // A padded frame reads exactly like the packed one.
    static void paddedFramesReadLikePacked() {
        int w = 40, h = 24;
        int[] grey = checkerboard(w, h, 4, 10, 240);
        for (int bpp : new int[] {8, 16, 32}) {
            int packed = w * bpp / 8;
            OVResult a = recognise(frame(grey, w, h, bpp, packed, 0), w, h, packed, bpp, 0, false);
            OVResult b = recognise(frame(grey, w, h, bpp, packed + 7, 0x77), w, h, packed + 7, bpp, 0, false);
            Check.equal(a.status, b.status, bpp + " bpp padded status");
            Check.equal(a.text, b.text, bpp + " bpp padded text");
            byte[] ra = api.JNIBinarizeImage(frame(grey, w, h, bpp, packed, 0), w, h, packed, bpp);
            byte[] rb = api.JNIBinarizeImage(frame(grey, w, h, bpp, packed + 7, 0x77), w, h, packed + 7, bpp);
            if (bpp == 8) {
                Check.equalBytes(ra, rb, "8 bpp padded rendering");
            } else {
                byte[] rows = new byte[ra.length];
                for (int y = 0; y < h; y++)
                    System.arraycopy(rb, y * (packed + 7), rows, y * packed, packed);
                Check.equalBytes(ra, rows, bpp + " bpp padded rendering");
            }
        }
    }

    static void scannerPixelOrder() {
        BufferedImage image = new BufferedImage(2, 1, BufferedImage.TYPE_INT_RGB);
        image.setRGB(0, 0, 0x0A141E);
        image.setRGB(1, 0, 0xFFFFFF);
        byte[] argb = ovscan.Scan.argbBytes(image);
        Check.equal(8, argb.length, "ARGB length");
        Check.equal(10, argb[1], "byte 1 red");
        Check.equal(20, argb[2], "byte 2 green");
        Check.equal(30, argb[3], "byte 3 blue");
        byte[] grey = ovscan.Scan.greyBytes(image);
        Check.equal((int) (10 * 0.3 + 20 * 0.59 + 30 * 0.11), grey[0] & 255, "grey of the first pixel");
        Check.equal(255, grey[1] & 255, "grey of white");
        Check.equal("Code 128", ovscan.Scan.symbologyName(0x800), "name of bit 11");
        Check.equal("GS1 DataBar", ovscan.Scan.symbologyName(0x40000000L), "name of bit 30");
    }

    // The bundled sample gives the same answer whichever way an application hands it over.
    static final String SAMPLE_TEXT = "OV128-SAMPLE-42";

    static void bundledSample(String path) throws Exception {
        BufferedImage image = ImageIO.read(new File(path));
        Check.isTrue(image != null, "sample decodes with ImageIO");
        if (image == null)
            return;
        int w = image.getWidth(), h = image.getHeight();
        byte[] argb = ovscan.Scan.argbBytes(image);
        byte[] grey = ovscan.Scan.greyBytes(image);
        OVResult base = recognise(argb, w, h, w * 4, 32, 0, false);
        Check.isTrue(base != null, "sample result");
        if (base == null)
            return;
        // The bundled Code 128 sample must be read, with its exact text; 1D data ends with
        // the text's 0 byte.
        Check.equal(OVResult.STATUS_OK, base.status, "sample status");
        Check.equal(0x800L, base.type, "sample type Code 128");
        Check.equal(SAMPLE_TEXT, base.text, "sample text");
        Check.equalBytes((SAMPLE_TEXT + "\0").getBytes(java.nio.charset.StandardCharsets.US_ASCII), base.data,
                         "sample data");
        OVResult[] others = {
            recognise(argb, w, h, w * 4, 32, 0x100000000L, false),
            recognise(grey, w, h, w, 8, 0, false),
            recognise(argb, w, h, w * 4, 32, 0x187ffffL, false),
        };
        String[] names = {"high mask bits only", "8-bit grey", "explicit default mask"};
        for (int i = 0; i < others.length; i++) {
            Check.equal(base.status, others[i].status, "sample status, " + names[i]);
            Check.equal(base.type, others[i].type, "sample type, " + names[i]);
            Check.equal(base.text, others[i].text, "sample text, " + names[i]);
        }
        Check.equal(base.data.length, base.dataLength, "data array matches its length");
        Check.isTrue(base.confidence >= 1 && base.confidence <= 100, "confidence in 1..100");
    }

    public static void main(String[] args) throws Exception {
        api = new OVAPI();
        Check.group("version", OVAPITest::version);
        Check.group("nv21 conversion", OVAPITest::nv21Conversion);
        Check.group("nv21 hostile input", OVAPITest::nv21HostileInput);
        Check.group("no-result objects", OVAPITest::noResultObjects);
        Check.group("symbology mask", OVAPITest::symbologyMask);
        Check.group("blur gate", OVAPITest::blurGate);
        Check.group("blur gate middle row", OVAPITest::blurGateMiddleRow);
        Check.group("binarise renderings", OVAPITest::binariseRenderings);
        Check.group("binarise other depths", OVAPITest::binariseOtherDepths);
        Check.group("hostile input", OVAPITest::hostileInput);
        Check.group("padded frames", OVAPITest::paddedFramesReadLikePacked);
        Check.group("scanner pixel order", OVAPITest::scannerPixelOrder);
        if (args.length > 0)
            Check.group("bundled sample", () -> bundledSample(args[0]));
        System.exit(Check.finish());
    }
}
