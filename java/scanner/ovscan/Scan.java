// Command-line scanner: does with one image file what an application does with a camera frame.
//
//   java -Djava.library.path=DIR -cp CLASSES ovscan.Scan IMAGE [--mask HEX] [--grey] [--blur]
//
// Reads a PNG or JPEG with javax.imageio, hands its pixels to the library as ARGB_8888 (byte 0
// unused, bytes 1..3 red, green, blue) or, with --grey, as 8-bit grey, and prints the status,
// symbology, text, confidence and corners of the answer. Exit code 0 when a symbol was read,
// 1 when none was, 2 on a usage or file error.
package ovscan;

import com.tolvaric.Ostrevane.OVAPI.OVAPI;
import com.tolvaric.Ostrevane.OVAPI.OVResult;
import com.tolvaric.Ostrevane.OVAPI.OVResultIdentLocation;

import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import javax.imageio.ImageIO;

public final class Scan {
    // Names of the symbology bits, bit 0 first.
    private static final String[] SYMBOLOGY_NAMES = {
        "Industrial 2 of 5", "Interleaved 2 of 5", "IATA 2 of 5", "Datalogic 2 of 5",
        "Inverted 2 of 5", "BCD Matrix", "Matrix 2 of 5", "Code 32", "Code 39", "Codabar",
        "Code 93", "Code 128", "EAN-13", "EAN-8", "UPC-A", "UPC-E", "5-digit add-on",
        "2-digit add-on", "EAN-128", "Patch code", "PostNet", "PDF417", "DataMatrix",
        "Code 39 Extended", "Code 93 Extended", "QR Code", "Intelligent Mail", "Royal Mail",
        "Australia Post", "Aztec", "GS1 DataBar",
    };

    private Scan() {}

    public static String symbologyName(long type) {
        for (int bit = 0; bit < SYMBOLOGY_NAMES.length; bit++)
            if (type == (1L << bit))
                return SYMBOLOGY_NAMES[bit];
        return String.format("unknown (0x%x)", type);
    }

    // Pixels as ARGB_8888 bytes in the library's order: byte 0 unused, then red, green, blue.
    public static byte[] argbBytes(BufferedImage image) {
        int width = image.getWidth();
        int height = image.getHeight();
        byte[] out = new byte[width * height * 4];
        int i = 0;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                int rgb = image.getRGB(x, y);
                out[i++] = (byte) (rgb >>> 24);
                out[i++] = (byte) (rgb >> 16);
                out[i++] = (byte) (rgb >> 8);
                out[i++] = (byte) rgb;
            }
        return out;
    }

    // Pixels as 8-bit grey with the weights the library uses for ARGB_8888.
    public static byte[] greyBytes(BufferedImage image) {
        int width = image.getWidth();
        int height = image.getHeight();
        byte[] out = new byte[width * height];
        int i = 0;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                int rgb = image.getRGB(x, y);
                double grey = ((rgb >> 16) & 255) * 0.3 + ((rgb >> 8) & 255) * 0.59 + (rgb & 255) * 0.11;
                out[i++] = (byte) (int) grey;
            }
        return out;
    }

    private static String corner(OVResultIdentLocation p) {
        return p == null ? "(null)" : "(" + p.x + ", " + p.y + ")";
    }

    private static int usage(String message) {
        System.err.println("scan: " + message);
        System.err.println("usage: scan IMAGE [--mask HEX] [--grey] [--blur]");
        return 2;
    }

    static int run(String[] args) {
        String path = null;
        long mask = 0;
        boolean grey = false;
        boolean blur = false;
        for (int i = 0; i < args.length; i++) {
            String a = args[i];
            if (a.equals("--mask")) {
                if (++i >= args.length)
                    return usage("--mask needs a value");
                String hex = args[i].startsWith("0x") || args[i].startsWith("0X") ? args[i].substring(2) : args[i];
                try {
                    mask = Long.parseUnsignedLong(hex, 16);
                } catch (NumberFormatException e) {
                    return usage("bad mask: " + args[i]);
                }
            } else if (a.equals("--grey")) {
                grey = true;
            } else if (a.equals("--blur")) {
                blur = true;
            } else if (a.startsWith("--")) {
                return usage("unknown option " + a);
            } else if (path == null) {
                path = a;
            } else {
                return usage("one image only");
            }
        }
        if (path == null)
            return usage("no image given");

        BufferedImage image;
        try {
            image = ImageIO.read(new File(path));
        } catch (IOException e) {
            System.err.println("scan: cannot read " + path + ": " + e.getMessage());
            return 2;
        }
        if (image == null) {
            System.err.println("scan: not a PNG or JPEG image: " + path);
            return 2;
        }
        int width = image.getWidth();
        int height = image.getHeight();
        int bitsPerPixel = grey ? 8 : 32;
        byte[] pixels = grey ? greyBytes(image) : argbBytes(image);

        OVAPI api = new OVAPI();
        System.out.println("image: " + path + " (" + width + " x " + height + ", "
                           + (grey ? "8-bit grey" : "ARGB_8888") + ")");
        OVResult r = api.JNIRecognizeImage(pixels, width, height, width * bitsPerPixel / 8,
                                           bitsPerPixel, mask, blur);
        if (r == null) {
            System.out.println("status: no result object");
            return 2;
        }
        if (r.status != OVResult.STATUS_OK) {
            System.out.println("status: " + r.status + " " + r.text);
            return 1;
        }
        System.out.println("status: 0");
        System.out.println("symbology: " + symbologyName(r.type));
        System.out.println("text: " + r.text);
        System.out.println("confidence: " + r.confidence);
        System.out.println("corners: " + corner(r.corner1) + " " + corner(r.corner2) + " "
                           + corner(r.corner3) + " " + corner(r.corner4));
        return 0;
    }

    public static void main(String[] args) {
        System.exit(run(args));
    }
}
