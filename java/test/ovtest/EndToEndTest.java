// Real symbols read end to end through the native library, as an application hands over a
// camera frame. Argument: the manifest of the frames rendered at build time (one line each:
// file, mask, status, type, symbology name, text as UTF-8 and data bytes, both as hex; the
// files are binary PGM). 1D and postal data is the text with its terminating 0 byte; 2D,
// PDF417 and GS1 DataBar data the bytes alone, in the character set the symbol holds.
//
// Each frame goes in as 8-bit grey and as ARGB_8888 (byte 0 unused, bytes 1..3 red, green,
// blue, as the scanner builds it), packed and with padded rows, and with the blur check on
// (these frames are sharp, so the gate lets them through). A read must give status 0,
// the expected type and the exact text and bytes, a confidence in 1..100 and four corners
// inside the frame; any other text fails, since a misread is worse than a miss.
package ovtest;

import com.tolvaric.Ostrevane.OVAPI.OVAPI;
import com.tolvaric.Ostrevane.OVAPI.OVResult;
import com.tolvaric.Ostrevane.OVAPI.OVResultIdentLocation;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

public final class EndToEndTest {
    private static final String NO_VALUES = "No values found!";

    private static OVAPI api;

    private EndToEndTest() {}

    static final class Grey {
        final int width;
        final int height;
        final byte[] pixels; // width * height

        Grey(int width, int height, byte[] pixels) {
            this.width = width;
            this.height = height;
            this.pixels = pixels;
        }
    }

    static final class Expected {
        String file;
        long mask;
        int status;
        long type;
        String name;
        byte[] text;
        byte[] data;
    }

    // ---- fixtures -------------------------------------------------------------------------

    // Binary PGM: "P5", width, height, maxval 255, one whitespace byte, then the rows.
    static Grey readPgm(File file) throws IOException {
        byte[] all = Files.readAllBytes(file.toPath());
        int[] at = {0};
        String magic = token(all, at);
        if (!magic.equals("P5"))
            throw new IOException(file + ": not a binary PGM");
        int width = Integer.parseInt(token(all, at));
        int height = Integer.parseInt(token(all, at));
        int maxval = Integer.parseInt(token(all, at));
        if (maxval != 255 || width <= 0 || height <= 0)
            throw new IOException(file + ": unexpected header");
        int start = at[0] + 1;
        if (all.length - start != width * height)
            throw new IOException(file + ": " + (all.length - start) + " pixel bytes for " + width + " x " + height);
        return new Grey(width, height, Arrays.copyOfRange(all, start, all.length));
    }

    private static String token(byte[] b, int[] at) {
        int i = at[0];
        while (i < b.length && Character.isWhitespace(b[i]))
            i++;
        int begin = i;
        while (i < b.length && !Character.isWhitespace(b[i]))
            i++;
        at[0] = i;
        return new String(b, begin, i - begin, StandardCharsets.US_ASCII);
    }

    static byte[] fromHex(String hex) {
        byte[] out = new byte[hex.length() / 2];
        for (int i = 0; i < out.length; i++)
            out[i] = (byte) Integer.parseInt(hex.substring(2 * i, 2 * i + 2), 16);
        return out;
    }

    static List<Expected> readManifest(File manifest) throws IOException {
        List<Expected> list = new ArrayList<>();
        for (String line : Files.readAllLines(manifest.toPath(), StandardCharsets.UTF_8)) {
            if (line.isEmpty())
                continue;
            String[] f = line.split("\t", -1);
            if (f.length != 7)
                throw new IOException("manifest line with " + f.length + " fields: " + line);
            Expected e = new Expected();
            e.file = f[0];
            e.mask = Long.parseLong(f[1], 16);
            e.status = Integer.parseInt(f[2]);
            e.type = Long.parseLong(f[3], 16);
            e.name = f[4];
            e.text = fromHex(f[5]);
            e.data = fromHex(f[6]);
            list.add(e);
        }
        return list;
    }

    // ---- frame layouts --------------------------------------------------------------------

    // The grey frame at 8 or 32 bits per pixel, rows stride bytes apart, padding bytes pad.
    static byte[] layout(Grey g, int bitsPerPixel, int stride, int pad) {
        byte[] out = new byte[stride * g.height];
        Arrays.fill(out, (byte) pad);
        for (int y = 0; y < g.height; y++)
            for (int x = 0; x < g.width; x++) {
                byte v = g.pixels[y * g.width + x];
                if (bitsPerPixel == 8) {
                    out[y * stride + x] = v;
                } else {
                    int at = y * stride + 4 * x;
                    out[at] = (byte) 0xff; // unused
                    out[at + 1] = v;
                    out[at + 2] = v;
                    out[at + 3] = v;
                }
            }
        return out;
    }

    // ---- checks ---------------------------------------------------------------------------

    static void checkRead(OVResult r, Expected e, Grey g, String what) {
        Check.isTrue(r != null, what + ": result object");
        if (r == null)
            return;
        if (e.status != OVResult.STATUS_OK) {
            Check.equal(e.status, r.status, what + ": status");
            Check.equal(NO_VALUES, r.text, what + ": message");
            Check.equal(0, r.type, what + ": type");
            Check.isTrue(r.data != null && r.data.length == 0, what + ": empty data");
            return;
        }
        String expectedText = new String(e.text, StandardCharsets.UTF_8);
        Check.equal(OVResult.STATUS_OK, r.status, what + ": status (text \"" + r.text + "\")");
        if (r.status != OVResult.STATUS_OK)
            return;
        Check.equal(e.type, r.type, what + ": type");
        Check.equal(e.name, ovscan.Scan.symbologyName(r.type), what + ": symbology name");
        Check.equal(expectedText, r.text, what + ": text");
        Check.equalBytes(e.data, r.data, what + ": bytes");
        Check.equal(r.data == null ? -1 : r.data.length, r.dataLength, what + ": data length");
        Check.isTrue(r.confidence >= 1 && r.confidence <= 100, what + ": confidence " + r.confidence + " in 1..100");
        Check.equal(0, r.reserved1, what + ": first long");
        Check.equal(0, r.reserved2, what + ": last long");
        OVResultIdentLocation[] corners = {r.corner1, r.corner2, r.corner3, r.corner4};
        for (int i = 0; i < 4; i++) {
            OVResultIdentLocation c = corners[i];
            Check.isTrue(c != null && c.x >= 0 && c.x < g.width && c.y >= 0 && c.y < g.height,
                         what + ": corner " + (i + 1) + (c == null ? " null" : " (" + c.x + ", " + c.y + ")")
                             + " inside " + g.width + " x " + g.height);
        }
    }

    // One frame in every layout: grey and ARGB, packed and padded.
    static void readFrame(File dir, Expected e) throws IOException {
        Grey g = readPgm(new File(dir, e.file));
        int[][] layouts = {
            // bits per pixel, extra bytes per row, padding byte, blur check
            {8, 0, 0, 0}, {8, 13, 0xa5, 0}, {32, 0, 0, 0}, {32, 12, 0x3c, 0},
            // A sharp frame passes the blur gate and reads as without it.
            {8, 0, 0, 1}, {32, 4, 0x11, 1},
        };
        for (int[] l : layouts) {
            int bpp = l[0];
            int stride = g.width * bpp / 8 + l[1];
            boolean blur = l[3] != 0;
            String what = e.file + " at " + bpp + " bpp, stride " + stride + (blur ? ", blur check" : "");
            byte[] image = layout(g, bpp, stride, l[2]);
            OVResult r = api.JNIRecognizeImage(image, g.width, g.height, stride, bpp, e.mask, blur);
            checkRead(r, e, g, what);
        }
    }

    public static void main(String[] args) throws Exception {
        if (args.length != 1) {
            System.err.println("usage: EndToEndTest MANIFEST");
            System.exit(2);
        }
        api = new OVAPI();
        File manifest = new File(args[0]);
        List<Expected> frames = readManifest(manifest);
        Check.group("manifest", () -> Check.isTrue(frames.size() > 0, "manifest lists frames"));
        for (Expected e : frames)
            Check.group(e.file + " (" + e.name + ")", () -> readFrame(manifest.getParentFile(), e));
        System.exit(Check.finish());
    }
}
