// The success objects of the recognise call, and its answers after engine failures, with a
// scripted stand-in in place of the 1D reader (run against libovapi_standins.so); also the
// exported setStringField.
package ovtest;

import com.tolvaric.Ostrevane.OVAPI.OVAPI;
import com.tolvaric.Ostrevane.OVAPI.OVResult;
import com.tolvaric.Ostrevane.OVAPI.OVResultIdentLocation;

import java.nio.charset.StandardCharsets;

public final class ResultObjectTest {
    private static OVAPI api;

    private ResultObjectTest() {}

    static final int W = 40, H = 24;

    static byte[] greyFrame(int stride, int pad) {
        byte[] f = new byte[stride * H];
        java.util.Arrays.fill(f, (byte) pad);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                f[y * stride + x] = (byte) (((x / 4 + y / 3) % 2 == 0) ? 20 : 230);
        return f;
    }

    static OVResult recognise(int scenario, long types) {
        StandIns.script(scenario);
        return api.JNIRecognizeImage(greyFrame(W, 0), W, H, W, 8, types, false);
    }

    static void expectCorners(OVResult r, String what) {
        long[][] expected = {{-5, -7}, {30, 2}, {31, 40}, {1, 41}};
        OVResultIdentLocation[] got = {r.corner1, r.corner2, r.corner3, r.corner4};
        for (int i = 0; i < 4; i++)
            Check.isTrue(got[i] != null && got[i].x == expected[i][0] && got[i].y == expected[i][1],
                         what + ": corner " + (i + 1));
    }

    static void expectSuccess(OVResult r, long type, long confidence, String text, byte[] data, String what) {
        Check.isTrue(r != null, what + ": result object");
        if (r == null)
            return;
        Check.equal(0, r.status, what + ": status");
        Check.equal(type, r.type, what + ": type");
        Check.equal(confidence, r.confidence, what + ": confidence");
        Check.equal(text, r.text, what + ": text");
        Check.equalBytes(data, r.data, what + ": data");
        Check.equal(data.length, r.dataLength, what + ": data length");
        Check.equal(0, r.reserved1, what + ": first long");
        Check.equal(0, r.reserved2, what + ": last long");
        expectCorners(r, what);
    }

    static void successObjects() {
        expectSuccess(recognise(1, 0), 0x800, 87, "AB", new byte[] {0x41, 0x42}, "two bytes, no 0 byte");
        expectSuccess(recognise(2, 0), 0x1000, 64, "A\u00e9", new byte[] {0x41, (byte) 0xE9, 0x00, 0x42},
                      "Latin-1 byte, text up to the 0 byte, data unchanged");
        expectSuccess(recognise(3, 0), 0x2000000, 100, "\uD83D\uDE00x",
                      new byte[] {(byte) 0xF0, (byte) 0x9F, (byte) 0x98, (byte) 0x80, 'x'}, "4-byte UTF-8");
        OVResult none = recognise(6, 0);
        Check.equal(0, none.status, "no data: status");
        Check.equal(null, none.text, "no data: null text");
        Check.isTrue(none.data != null && none.data.length == 0, "no data: empty array");
        Check.equal(0, none.dataLength, "no data: length 0");
    }

    static byte[] bytes(int... values) {
        byte[] out = new byte[values.length];
        for (int i = 0; i < values.length; i++)
            out[i] = (byte) values[i];
        return out;
    }

    static final int QR = 0x2000000, AZTEC = 0x20000000, PDF417 = 0x200000, DATAMATRIX = 0x400000;
    static final int BYTE = 2, KANJI = 3, ECI = 4;

    // The text of scripted bytes and mode transitions: each run in the character set the
    // symbol declares, undeclared data in one reading, the data always unchanged.
    static void resultTextCharsets() {
        Object[][] cases = {
            {"QR Kanji segment then ASCII", QR, bytes(0x8D, 0xA1, 0x93, 0x78, 'A', 'B'),
             new int[] {0, KANJI, 0, 4, BYTE, 0}, "今度AB"},
            {"Aztec ECI 7", AZTEC, bytes(0xB6, 0xB6), new int[] {0, ECI, 7}, "ЖЖ"},
            {"PDF417 ECI 7 after undeclared ASCII", PDF417, bytes('N', '=', 0xB6), new int[] {2, ECI, 7},
             "N=Ж"},
            {"QR ECI 26 then ECI 20", QR, bytes(0xC3, 0xA9, 0x93, 0xE0),
             new int[] {0, ECI, 26, 0, BYTE, 0, 2, ECI, 20, 2, BYTE, 0}, "é内"},
            {"ECI 25 UTF-16BE up to its 0 code unit", PDF417, bytes(0x04, 0x16, 0x00, 'A', 0, 0, 0, 'B'),
             new int[] {0, ECI, 25}, "ЖA"},
            {"ECI 0 code page 437", AZTEC, bytes(0x82), new int[] {0, ECI, 0}, "é"},
            {"ECI 22 windows-1251", AZTEC, bytes(0xC6), new int[] {0, ECI, 22}, "Ж"},
            {"ECI 28 Big5", QR, bytes(0xA4, 0xA4, 0xA4, 0xE5), new int[] {0, ECI, 28}, "中文"},
            {"ECI 29 GB 2312", QR, bytes(0xD6, 0xD0, 0xCE, 0xC4), new int[] {0, ECI, 29}, "中文"},
            {"ECI 30 EUC-KR", QR, bytes(0xC7, 0xD1), new int[] {0, ECI, 30}, "한"},
            {"unknown ECI: ISO 8859-1", AZTEC, bytes(0xC3, 0xA9), new int[] {0, ECI, 811799}, "Ã©"},
            {"partly UTF-8: all ISO 8859-1", DATAMATRIX, bytes(0xC3, 0xA9, 'x', 0xE9), new int[0],
             "Ã©xé"},
            {"all UTF-8", DATAMATRIX, bytes(0xC3, 0xA9, 'x', 0xE2, 0x82, 0xAC), new int[0], "éx€"},
            {"undeclared QR Shift JIS", QR, bytes('[', 0x93, 0xE0, 0x91, 0xA4, ']'), new int[] {0, BYTE, 0},
             "[内側]"},
            {"undeclared QR half-width katakana", QR, bytes(0xC3, 0xDE, 0xBB, 0xDE, 'Q', 'R'),
             new int[] {0, BYTE, 0}, "ﾃﾞｻﾞQR"},
            {"undeclared Shift JIS outside QR: ISO 8859-1", AZTEC, bytes(0x93, 0xE0), new int[0],
             "à"},
            {"undeclared QR Shift JIS with an unmapped cell: ISO 8859-1", QR, bytes(0x93, 0xE0, 0x81, 0xAD),
             new int[] {0, BYTE, 0}, "à­"},
            {"undeclared QR ISO 8859-1 word", QR, bytes('D', 0xE9, 't', 'a', 'i', 'l', 's'),
             new int[] {0, BYTE, 0}, "Détails"},
        };
        for (Object[] c : cases) {
            byte[] data = (byte[]) c[2];
            StandIns.scriptText((Integer) c[1], data, (int[]) c[3]);
            expectSuccess(recognise(10, 0), (Integer) c[1], 77, (String) c[4], data, (String) c[0]);
        }
    }

    static void engineFailures() {
        expectSuccess(recognise(4, 0), 0x100, 50, "AFTER-FAILURE",
                      "AFTER-FAILURE".getBytes(StandardCharsets.US_ASCII),
                      "failure after results: the first recognised one is reported");
        expectSuccess(recognise(5, 0), 0x800, 70, "BEFORE-THROW",
                      "BEFORE-THROW".getBytes(StandardCharsets.US_ASCII), "exception after a result");
        OVResult located = recognise(8, 0);
        Check.equal(1, located.status, "located only: status 1");
        Check.equal("No values found!", located.text, "located only: message");
        OVResult oom = recognise(9, 0);
        Check.equal(1, oom.status, "allocation failure in a reader: status 1");
    }

    static String echo(long types, byte[] frame, int stride, int bpp) {
        StandIns.script(7);
        OVResult r = api.JNIRecognizeImage(frame, W, H, stride, bpp, types, false);
        Check.equal(0, r.status, "echo status");
        return r.text;
    }

    static void whatTheEngineReceives() {
        byte[] packed = greyFrame(W, 0);
        String base = echo(0, packed, W, 8);
        Check.isTrue(base.startsWith("187ffff 1 10 40x24/8 "), "default mask, one result, scan step 10: " + base);
        Check.isTrue(echo(0x100000000L, packed, W, 8).startsWith("187ffff "), "high bits only: default mask");
        Check.isTrue(echo(0x7_00000800L, packed, W, 8).startsWith("800 "), "low 32 bits only: " + echo(0x7_00000800L, packed, W, 8));
        Check.equal(base, echo(0, greyFrame(W + 9, 0xFF), W + 9, 8), "padded grey frame reads like the packed one");
        // The same picture as RGB565 and ARGB: grey 20 and 230 stay far from any threshold.
        byte[] rgb = new byte[W * H * 2];
        byte[] argb = new byte[W * H * 4];
        for (int i = 0; i < W * H; i++) {
            int v = packed[i] & 255;
            int p = ((v >> 3) << 11) | ((v >> 2) << 5) | (v >> 3);
            rgb[2 * i] = (byte) p;
            rgb[2 * i + 1] = (byte) (p >> 8);
            argb[4 * i + 1] = argb[4 * i + 2] = argb[4 * i + 3] = (byte) v;
        }
        Check.equal(base, echo(0, rgb, W * 2, 16), "RGB565 frame binarises like the grey one");
        Check.equal(base, echo(0, argb, W * 4, 32), "ARGB frame binarises like the grey one");
    }

    static final class Labelled {
        public String label = "before";
        public int count = 3;
    }

    static void stringField() {
        Labelled target = new Labelled();
        StandIns.setField(target, "label", "after");
        Check.equal("after", target.label, "String field set");
        StandIns.setField(target, "label", null);
        Check.equal(null, target.label, "String field set to null");
        String[] wrong = {"missing", "count"};
        for (String name : wrong) {
            boolean thrown = false;
            try {
                StandIns.setField(target, name, "x");
            } catch (NoSuchFieldError e) {
                thrown = true;
            }
            Check.isTrue(thrown, "no String field '" + name + "': NoSuchFieldError");
        }
        Check.equal(3, target.count, "int field untouched");
        StandIns.setField(null, "label", "x"); // nothing to set, no crash
    }

    static void exceptionBarrier() {
        Object[][] cases = {
            {1, OutOfMemoryError.class, "native allocation failed"},
            {2, IllegalStateException.class, "stand-in failure"},
            {3, IllegalStateException.class, "native failure"},
            {4, IllegalStateException.class, "native failure"},
        };
        for (Object[] c : cases) {
            Throwable caught = null;
            try {
                StandIns.throwInside((Integer) c[0]);
            } catch (Throwable t) {
                caught = t;
            }
            Check.isTrue(caught != null && caught.getClass() == c[1],
                         "C++ exception " + c[0] + " arrives as " + ((Class<?>) c[1]).getSimpleName() + ", got " + caught);
            Check.equal(c[2], caught == null ? null : caught.getMessage(), "message of exception " + c[0]);
        }
        Check.equal("no throw", StandIns.throwInside(0), "no exception, normal result");
        // The library still works after each of them.
        Check.equal("10.0.0.9", api.JNIWorkerLibraryVersion(), "version after the exceptions");
    }

    public static void main(String[] args) {
        api = new OVAPI();
        Check.group("success objects", ResultObjectTest::successObjects);
        Check.group("result text character sets", ResultObjectTest::resultTextCharsets);
        Check.group("engine failures", ResultObjectTest::engineFailures);
        Check.group("what the engine receives", ResultObjectTest::whatTheEngineReceives);
        Check.group("setStringField", ResultObjectTest::stringField);
        Check.group("exception barrier", ResultObjectTest::exceptionBarrier);
        StandIns.script(0);
        System.exit(Check.finish());
    }
}
