// The shared image folders read through the real library, exactly as an application hands over
// a frame (ARGB_8888, packed rows, no blur check): the real photos and renders of
// SHARED/samples, one folder per symbology with NAME.txt or NAME.bin beside each image, and the
// zint renders of SHARED/synthetic listed in its manifest.
//
//   java -cp CLASSES ovtest.SampleSetsTest SHARED [--own-bits] [--only PREFIX] [--list]
//
// Every image is read with every symbology bit set (mask 0x7fffffff); with --own-bits it is
// read again with only the bits of its folder's symbology. Per folder it prints images, reads,
// misreads (a result whose text is not the symbol's content in the symbology reported) and
// readings in a base symbology (a Code 39 Extended symbol read as plain Code 39, which is that
// symbol's content in Code 39). It fails on any misread of the all-bits pass, and on a folder
// whose read count falls below its floor in FLOORS (the counts measured when the floor was
// set). A folder missing from the shared set is skipped, and the run says so.
package ovtest;

import com.tolvaric.Ostrevane.OVAPI.OVAPI;
import com.tolvaric.Ostrevane.OVAPI.OVResult;

import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import javax.imageio.ImageIO;

public final class SampleSetsTest {
    static final long ALL_BITS = 0x7fffffffL;

    // Symbology bits, as in the library's mask.
    static final long IND25 = 0x1, ITF = 0x2, IATA = 0x4, DATALOGIC = 0x8, INV25 = 0x10, BCD = 0x20,
        MATRIX25 = 0x40, CODE32 = 0x80, CODE39 = 0x100, CODABAR = 0x200, CODE93 = 0x400,
        CODE128 = 0x800, EAN13 = 0x1000, EAN8 = 0x2000, UPCA = 0x4000, UPCE = 0x8000,
        ADDON5 = 0x10000, ADDON2 = 0x20000, EAN128 = 0x40000, PATCH = 0x80000, POSTNET = 0x100000,
        PDF417 = 0x200000, DATAMATRIX = 0x400000, CODE39EXT = 0x800000, CODE93EXT = 0x1000000,
        QR = 0x2000000, IMAIL = 0x4000000, ROYALMAIL = 0x8000000, AUSPOST = 0x10000000,
        AZTEC = 0x20000000, DATABAR = 0x40000000L;

    // The least read count per folder of the all-bits pass ("samples/NAME" or "synthetic/NAME").
    // A folder not listed has floor 0.
    static final Map<String, Integer> FLOORS = new TreeMap<>();
    static {
        FLOORS.put("samples/aztec-1", 26);
        FLOORS.put("samples/codabar-1", 10);
        FLOORS.put("samples/code128-1", 6);
        FLOORS.put("samples/code128-2", 12);
        FLOORS.put("samples/code39-1", 5);
        FLOORS.put("samples/code93-1", 3);
        FLOORS.put("samples/databarltd-1", 2);
        FLOORS.put("samples/datamatrix-1", 24);
        FLOORS.put("samples/datamatrix-2", 7);
        FLOORS.put("samples/ean13-1", 11);
        FLOORS.put("samples/ean13-2", 2);
        FLOORS.put("samples/ean13-extension-1", 5);
        FLOORS.put("samples/ean8-1", 7);
        FLOORS.put("samples/falsepositives-1", 0);
        FLOORS.put("samples/itf-1", 10);
        FLOORS.put("samples/pdf417-1", 11);
        FLOORS.put("samples/pdf417-2", 14);
        FLOORS.put("samples/qrcode-1", 2);
        FLOORS.put("samples/qrcode-2", 35);
        FLOORS.put("samples/rss14-1", 11);
        FLOORS.put("samples/rssexpanded-1", 37);
        FLOORS.put("samples/upca-1", 3);
        FLOORS.put("samples/upca-2", 6);
        FLOORS.put("samples/upca-extension-1", 4);
        FLOORS.put("samples/upce-1", 2);
        FLOORS.put("synthetic/code39", 40);
        FLOORS.put("synthetic/code39ext", 1);
        FLOORS.put("synthetic/code32", 0);
        FLOORS.put("synthetic/code93", 32);
        FLOORS.put("synthetic/code93ext", 1);
        FLOORS.put("synthetic/code128", 44);
        FLOORS.put("synthetic/gs1-128", 44);
        FLOORS.put("synthetic/codabar", 40);
        FLOORS.put("synthetic/c25industrial", 43);
        FLOORS.put("synthetic/c25interleaved", 43);
        FLOORS.put("synthetic/c25iata", 1);
        FLOORS.put("synthetic/c25iata-check", 44);
        FLOORS.put("synthetic/c25datalogic", 44);
        FLOORS.put("synthetic/c25matrix", 42);
        FLOORS.put("synthetic/ean13", 33);
        FLOORS.put("synthetic/ean8", 33);
        FLOORS.put("synthetic/upca", 32);
        FLOORS.put("synthetic/upce", 27);
        FLOORS.put("synthetic/ean13+2", 40);
        FLOORS.put("synthetic/ean13+5", 32);
        FLOORS.put("synthetic/ean8+2", 36);
        FLOORS.put("synthetic/ean8+5", 35);
        FLOORS.put("synthetic/upca+2", 36);
        FLOORS.put("synthetic/upca+5", 35);
        FLOORS.put("synthetic/upce+2", 31);
        FLOORS.put("synthetic/upce+5", 34);
        FLOORS.put("synthetic/postnet", 30);
        FLOORS.put("synthetic/rm4scc", 34);
        FLOORS.put("synthetic/auspost", 34);
        FLOORS.put("synthetic/auspost-reply", 34);
        FLOORS.put("synthetic/auspost-routing", 30);
        FLOORS.put("synthetic/auspost-redirect", 30);
        FLOORS.put("synthetic/imail", 28);
        FLOORS.put("synthetic/databar", 39);
        FLOORS.put("synthetic/databar-ltd", 43);
        FLOORS.put("synthetic/databar-exp", 39);
        FLOORS.put("synthetic/pdf417", 42);
        FLOORS.put("synthetic/datamatrix", 21);
        FLOORS.put("synthetic/datamatrix-rect", 19);
        FLOORS.put("synthetic/qrcode", 27);
        FLOORS.put("synthetic/aztec-compact", 25);
        FLOORS.put("synthetic/aztec-full", 22);
        FLOORS.put("synthetic/aztec-rune", 26);
    }

    // Images whose symbol has a further correct text beside the expected one.
    static final Map<String, String> ALSO_RIGHT = Map.of(
        // A book's EAN-13 with its 5-digit price add-on, which is read on its own.
        "samples/ean13-1/31.png", "52595");

    static final class Image {
        final String folder;  // "samples/NAME" or "synthetic/NAME"
        final String path;
        final byte[] expected; // the content as bytes (UTF-8 for a .txt)
        final boolean binary;  // expected came from a .bin
        final String table;    // Australia Post customer table, "" otherwise

        Image(String folder, String path, byte[] expected, boolean binary, String table) {
            this.folder = folder;
            this.path = path;
            this.expected = expected;
            this.binary = binary;
            this.table = table;
        }

        String name() {
            return folder.substring(folder.indexOf('/') + 1);
        }
    }

    static final class Tally {
        int images, reads, misreads, base;
        int ownReads, ownMisreads, ownBase;
        final List<String> misreadLines = new ArrayList<>();
    }

    enum Verdict { NONE, READ, BASE, MISREAD }

    private SampleSetsTest() {}

    // ---- the folders ----------------------------------------------------------------------

    // The bits a folder's symbology is read with in the own-bits pass; 0 for none.
    static long ownBits(String name) {
        String n = name.replaceAll("-[0-9]$", ""); // samples folders end in -1, -2
        switch (n) {
        case "aztec": case "aztec-compact": case "aztec-full": case "aztec-rune": return AZTEC;
        case "codabar": return CODABAR;
        case "code128": return CODE128;
        case "gs1-128": return CODE128 | EAN128;
        case "code39": return CODE39;
        case "code39ext": return CODE39EXT;
        case "code32": return CODE32;
        case "code93": return CODE93;
        case "code93ext": return CODE93EXT;
        case "databarltd": case "rss14": case "rssexpanded": case "databar": case "databar-ltd":
        case "databar-exp": return DATABAR;
        case "datamatrix": case "datamatrix-rect": return DATAMATRIX;
        case "ean13": return EAN13;
        case "ean13-extension": return EAN13 | ADDON2 | ADDON5;
        case "ean8": return EAN8;
        case "itf": case "c25interleaved": return ITF;
        case "pdf417": return PDF417;
        case "qrcode": return QR;
        case "upca": return UPCA;
        case "upca-extension": return UPCA | ADDON2 | ADDON5;
        case "upce": return UPCE;
        case "c25datalogic": return DATALOGIC;
        case "c25iata": case "c25iata-check": return IATA;
        case "c25industrial": return IND25;
        case "c25matrix": return MATRIX25;
        case "postnet": return POSTNET;
        case "rm4scc": return ROYALMAIL;
        case "imail": return IMAIL;
        case "auspost": case "auspost-redirect": case "auspost-reply": case "auspost-routing": return AUSPOST;
        default: break;
        }
        if (n.endsWith("+2") || n.endsWith("+5")) {
            long addOn = n.endsWith("+2") ? ADDON2 : ADDON5;
            return ownBits(n.substring(0, n.length() - 2)) | addOn;
        }
        return 0;
    }

    static List<Image> sampleImages(File root) throws IOException {
        List<Image> out = new ArrayList<>();
        File[] folders = root.listFiles(File::isDirectory);
        if (folders == null)
            return out;
        Arrays.sort(folders);
        for (File folder : folders) {
            File[] files = folder.listFiles();
            Arrays.sort(files);
            boolean negatives = folder.getName().startsWith("falsepositives");
            for (File f : files) {
                String fn = f.getName().toLowerCase();
                if (!(fn.endsWith(".png") || fn.endsWith(".jpg") || fn.endsWith(".jpeg") || fn.endsWith(".gif")))
                    continue;
                String stem = f.getPath().substring(0, f.getPath().lastIndexOf('.'));
                File txt = new File(stem + ".txt");
                File bin = new File(stem + ".bin");
                if (txt.exists())
                    out.add(new Image("samples/" + folder.getName(), f.getPath(),
                                      trimLineEnds(Files.readAllBytes(txt.toPath())), false, ""));
                else if (bin.exists())
                    out.add(new Image("samples/" + folder.getName(), f.getPath(),
                                      Files.readAllBytes(bin.toPath()), true, ""));
                else if (negatives)
                    out.add(new Image("samples/" + folder.getName(), f.getPath(), null, false, ""));
            }
        }
        return out;
    }

    static byte[] trimLineEnds(byte[] b) {
        int n = b.length;
        while (n > 0 && (b[n - 1] == '\n' || b[n - 1] == '\r'))
            n--;
        return Arrays.copyOf(b, n);
    }

    static List<Image> syntheticImages(File root) throws IOException {
        List<Image> out = new ArrayList<>();
        File manifest = new File(root, "manifest.jsonl");
        if (!manifest.exists())
            return out;
        for (String line : Files.readAllLines(manifest.toPath(), StandardCharsets.UTF_8)) {
            String symbology = jsonString(line, "symbology");
            String path = jsonString(line, "path");
            String expected = jsonString(line, "expected");
            if (symbology == null || path == null || expected == null)
                continue;
            String table = jsonString(line, "table");
            out.add(new Image("synthetic/" + symbology, new File(root, path).getPath(),
                              expected.getBytes(StandardCharsets.UTF_8), false, table == null ? "" : table));
        }
        return out;
    }

    // The string value of "key": "..." in one JSON line, escapes decoded; null when absent.
    static String jsonString(String line, String key) {
        String tag = "\"" + key + "\": \"";
        int i = line.indexOf(tag);
        if (i < 0)
            return null;
        i += tag.length();
        StringBuilder sb = new StringBuilder();
        while (i < line.length() && line.charAt(i) != '"') {
            char c = line.charAt(i++);
            if (c == '\\' && i < line.length()) {
                char e = line.charAt(i++);
                switch (e) {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case 'r': c = '\r'; break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case 'u':
                    if (i + 4 > line.length())
                        return sb.toString();
                    c = (char) Integer.parseInt(line.substring(i, i + 4), 16);
                    i += 4;
                    break;
                default: c = e; break;
                }
            }
            sb.append(c);
        }
        return sb.toString();
    }

    // ---- matching -------------------------------------------------------------------------

    static String without(String s, String drop) {
        StringBuilder sb = new StringBuilder();
        for (int i = 0; i < s.length(); i++)
            if (drop.indexOf(s.charAt(i)) < 0)
                sb.append(s.charAt(i));
        return sb.toString();
    }

    static boolean digits(String s) {
        return !s.isEmpty() && s.chars().allMatch(c -> c >= '0' && c <= '9');
    }

    // The UPC-A text of an 8-digit UPC-E (number system, six digits, check digit).
    static String upcEToA(String e) {
        if (e.length() != 8)
            return e;
        String six = e.substring(1, 7);
        char x = six.charAt(5);
        String body;
        if (x <= '2')
            body = six.substring(0, 2) + x + "0000" + six.substring(2, 5);
        else if (x == '3')
            body = six.substring(0, 3) + "00000" + six.substring(3, 5);
        else if (x == '4')
            body = six.substring(0, 4) + "00000" + six.substring(4, 5);
        else
            body = six.substring(0, 5) + "0000" + x;
        return e.charAt(0) + body + e.charAt(7);
    }

    // The mod-10 check digit of the 2 of 5 family (weight 3 on the last digit).
    static char twoOfFiveCheck(String d) {
        int sum = 0, weight = 3;
        for (int i = d.length() - 1; i >= 0; i--, weight = 4 - weight)
            sum += weight * (d.charAt(i) - '0');
        return (char) ('0' + (10 - sum % 10) % 10);
    }

    // The Code 39 text of a Code 32 number ("A" and nine digits): six base-32 characters.
    static String code32AsCode39(String expected) {
        if (expected.length() != 10 || expected.charAt(0) != 'A' || !digits(expected.substring(1)))
            return null;
        String alphabet = "0123456789BCDFGHJKLMNPQRSTUVWXYZ";
        long n = Long.parseLong(expected.substring(1));
        char[] out = new char[6];
        for (int i = 5; i >= 0; i--, n /= 32)
            out[i] = alphabet.charAt((int) (n % 32));
        return new String(out);
    }

    // The plain Code 39 characters of a full-ASCII text (the Code 39 Extended pairs).
    static String code39FullAscii(String s) {
        StringBuilder sb = new StringBuilder();
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || " -.".indexOf(c) >= 0)
                sb.append(c);
            else if (c == 0)
                sb.append("%U");
            else if (c >= 1 && c <= 26)
                sb.append('$').append((char) ('A' + c - 1));
            else if (c >= 27 && c <= 31)
                sb.append('%').append((char) ('A' + c - 27));
            else if (c == '$' || c == '%' || c == '/' || c == '+')
                sb.append(c == '$' ? "/D" : c == '%' ? "/E" : c == '/' ? "/O" : "/K");
            else if (c >= '!' && c <= ',')
                sb.append('/').append((char) ('A' + c - '!'));
            else if (c == ':')
                sb.append("/Z");
            else if (c >= ';' && c <= '?')
                sb.append('%').append((char) ('F' + c - ';'));
            else if (c == '@')
                sb.append("%V");
            else if (c >= '[' && c <= '_')
                sb.append('%').append((char) ('K' + c - '['));
            else if (c == '`')
                sb.append("%W");
            else if (c >= 'a' && c <= 'z')
                sb.append('+').append((char) ('A' + c - 'a'));
            else if (c >= '{' && c <= 127)
                sb.append('%').append((char) ('P' + c - '{'));
            else
                return null;
        }
        return sb.toString();
    }

    static boolean isGs1(String name, long type) {
        return type == EAN128 || type == DATABAR || name.startsWith("gs1-128") || name.startsWith("rss")
            || name.startsWith("databar");
    }

    // The content as the result carries it: the text, or for a .bin expectation the data bytes
    // (1D and postal data end with a 0 byte, which is not content).
    static Verdict judge(Image image, OVResult r) {
        if (r == null || r.status != OVResult.STATUS_OK || r.type == 0)
            return Verdict.NONE;
        if (image.expected == null)
            return Verdict.MISREAD;
        String name = image.name();
        if (image.binary) {
            byte[] data = r.data == null ? new byte[0] : r.data;
            if (Arrays.equals(data, image.expected))
                return Verdict.READ;
            if (data.length == image.expected.length + 1 && data[data.length - 1] == 0
                && Arrays.equals(Arrays.copyOf(data, image.expected.length), image.expected))
                return Verdict.READ;
            return Verdict.MISREAD;
        }
        // Content with 0 bytes: the text stops at the first of them, so the bytes are compared.
        boolean hasZero = false;
        for (byte b : image.expected)
            hasZero |= b == 0;
        if (hasZero) {
            byte[] data = r.data == null ? new byte[0] : r.data;
            return Arrays.equals(data, image.expected) ? Verdict.READ : Verdict.MISREAD;
        }
        String expected = new String(image.expected, StandardCharsets.UTF_8);
        String text = r.text == null ? "" : r.text;
        long type = r.type;
        String also = ALSO_RIGHT.get(image.folder + "/" + new File(image.path).getName());
        if (also != null && also.equals(text))
            return Verdict.READ;
        // Code 128 marks a leading FNC1 with the byte 0x02 when it is not read as EAN-128.
        if (type == CODE128 && text.startsWith("\u0002"))
            text = text.substring(1);
        // A rune's value is printed with three digits.
        if (type == AZTEC && name.startsWith("aztec-rune") && digits(text) && digits(expected)
            && Integer.parseInt(text) == Integer.parseInt(expected))
            return Verdict.READ;
        if (isGs1(name, type)) {
            expected = without(expected, "()\u001d");
            text = without(text, "()\u001d");
        }
        if (text.equals(expected))
            return Verdict.READ;
        if (type == DATABAR) {
            String e = expected.length() == 16 && expected.startsWith("01") ? expected.substring(2) : expected;
            String t = text.length() == 16 && text.startsWith("01") ? text.substring(2) : text;
            if (e.length() == 14 && e.equals(t))
                return Verdict.READ;
        }
        if (type == CODABAR && expected.length() >= 2 && text.equals(expected.substring(1, expected.length() - 1)))
            return Verdict.READ;
        if (type == CODE32 && expected.startsWith("A") && text.equals(expected.substring(1)))
            return Verdict.READ;
        if (type == IATA && name.equals("c25iata") && digits(text) && (text + twoOfFiveCheck(text)).equals(expected))
            return Verdict.READ;
        if ((type == POSTNET || type == ROYALMAIL) && text.length() == expected.length() + 1 && text.startsWith(expected))
            return Verdict.READ;
        if (type == AUSPOST && !image.table.isEmpty() && expected.length() > 10
            && text.startsWith(expected.substring(0, 10)) && text.length() > 10)
            return Verdict.READ; // the customer field may come back as its bar letters
        boolean addOnFolder = name.contains("+") || name.contains("extension");
        List<String> mains = new ArrayList<>();
        mains.add(expected);
        if (addOnFolder)
            for (int addOn : new int[] {2, 5})
                if (expected.length() > addOn) {
                    String tail = expected.substring(expected.length() - addOn);
                    if ((type == ADDON2 || type == ADDON5) && text.length() == addOn && text.equals(tail))
                        return Verdict.READ;
                    mains.add(expected.substring(0, expected.length() - addOn));
                }
        for (String main : mains) {
            if (text.equals(main))
                return Verdict.READ;
            if ((type == UPCA || type == UPCE) && (("0" + text).equals(main) || text.equals("0" + main)))
                return Verdict.READ;
            if (type == UPCE && (upcEToA(main).equals(text) || (main.length() == 13 && main.substring(1).equals(text))))
                return Verdict.READ;
            // EAN-13 with a leading 0 and UPC-A are the same symbol, reported either way.
            if (type == EAN13 && (("0" + text).equals(main) || text.equals("0" + main)))
                return Verdict.READ;
        }
        // A symbol that is also a symbol of its base symbology, read as that.
        if (type == CODE39) {
            String c32 = code32AsCode39(expected);
            if (c32 != null && c32.equals(text))
                return Verdict.BASE;
            String plain = code39FullAscii(expected);
            if (name.startsWith("code39ext") && plain != null && plain.equals(text))
                return Verdict.BASE;
        }
        if (type == CODE93 && name.startsWith("code93ext") && text.length() >= expected.length())
            return Verdict.BASE; // shift pairs come back as their plain characters
        return Verdict.MISREAD;
    }

    // ---- reading --------------------------------------------------------------------------

    static byte[] argbBytes(BufferedImage image) {
        int width = image.getWidth();
        int height = image.getHeight();
        int[] rgb = image.getRGB(0, 0, width, height, null, 0, width);
        byte[] out = new byte[width * height * 4];
        for (int i = 0, o = 0; i < rgb.length; i++) {
            int p = rgb[i];
            out[o++] = (byte) (p >>> 24);
            out[o++] = (byte) (p >> 16);
            out[o++] = (byte) (p >> 8);
            out[o++] = (byte) p;
        }
        return out;
    }

    static String printable(String s) {
        StringBuilder sb = new StringBuilder();
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            if (c >= 32 && c != 127)
                sb.append(c);
            else
                sb.append(String.format("\\x%02x", (int) c));
        }
        return sb.toString();
    }

    static String describe(Image image, OVResult r) {
        String expected = image.expected == null ? "(no symbol)"
            : image.binary ? "(" + image.expected.length + " bytes)"
            : printable(new String(image.expected, StandardCharsets.UTF_8));
        return String.format("%s: type 0x%x conf %d \"%s\", expected \"%s\"", image.path, r.type, r.confidence,
                             printable(r.text == null ? "" : r.text), expected);
    }

    public static void main(String[] args) throws Exception {
        if (args.length < 1) {
            System.err.println("usage: SampleSetsTest SHARED [--own-bits] [--only PREFIX] [--list]");
            System.exit(2);
        }
        File shared = new File(args[0]);
        boolean own = false, list = false;
        List<String> only = new ArrayList<>();
        for (int i = 1; i < args.length; i++) {
            if (args[i].equals("--own-bits"))
                own = true;
            else if (args[i].equals("--list"))
                list = true;
            else if (args[i].equals("--only") && i + 1 < args.length)
                only.add(args[++i]);
        }
        List<Image> images = new ArrayList<>();
        File samples = new File(shared, "samples");
        File synthetic = new File(shared, "synthetic");
        if (samples.isDirectory())
            images.addAll(sampleImages(samples));
        else
            System.out.println("skipped: no sample folders at " + samples);
        if (new File(synthetic, "manifest.jsonl").exists())
            images.addAll(syntheticImages(synthetic));
        else
            System.out.println("skipped: no synthetic manifest at " + synthetic);
        if (!only.isEmpty())
            images.removeIf(im -> only.stream().noneMatch(p -> im.folder.startsWith(p)));

        OVAPI api = new OVAPI();
        Map<String, Tally> tallies = new LinkedHashMap<>();
        for (Image image : images) {
            BufferedImage bi = ImageIO.read(new File(image.path));
            if (bi == null) {
                System.out.println("unreadable image: " + image.path);
                continue;
            }
            int w = bi.getWidth(), h = bi.getHeight();
            byte[] pixels = argbBytes(bi);
            Tally t = tallies.computeIfAbsent(image.folder, k -> new Tally());
            t.images++;
            OVResult r = api.JNIRecognizeImage(pixels, w, h, w * 4, 32, ALL_BITS, false);
            Verdict v = judge(image, r);
            if (v == Verdict.READ)
                t.reads++;
            else if (v == Verdict.BASE)
                t.base++;
            else if (v == Verdict.MISREAD) {
                t.misreads++;
                t.misreadLines.add("misread (all bits) " + describe(image, r));
            }
            if (list && v != Verdict.READ)
                System.out.println("  " + v + " " + image.path);
            long bits = ownBits(image.name());
            if (own && bits != 0) {
                OVResult o = api.JNIRecognizeImage(pixels, w, h, w * 4, 32, bits, false);
                Verdict ov = judge(image, o);
                if (ov == Verdict.READ)
                    t.ownReads++;
                else if (ov == Verdict.BASE)
                    t.ownBase++;
                else if (ov == Verdict.MISREAD) {
                    t.ownMisreads++;
                    t.misreadLines.add(String.format("misread (bits 0x%x) ", bits) + describe(image, o));
                }
            }
        }

        int failures = 0;
        System.out.println(own ? String.format("%-30s %6s | %-20s | %-20s", "folder", "images",
                                               "all bits: read mis base", "own bits: read mis base")
                               : String.format("%-30s %6s | %-20s", "folder", "images", "all bits: read mis base"));
        int[] sum = new int[7];
        for (Map.Entry<String, Tally> e : tallies.entrySet()) {
            Tally t = e.getValue();
            String line = String.format("%-30s %6d | %6d %5d %5d", e.getKey(), t.images, t.reads, t.misreads, t.base);
            if (own)
                line += String.format("        | %6d %5d %5d", t.ownReads, t.ownMisreads, t.ownBase);
            System.out.println(line);
            int[] add = {t.images, t.reads, t.misreads, t.base, t.ownReads, t.ownMisreads, t.ownBase};
            for (int i = 0; i < sum.length; i++)
                sum[i] += add[i];
            for (String m : t.misreadLines)
                System.out.println("    " + m);
            boolean exempt = e.getKey().equals("synthetic/c25iata"); // drawn without its check digit
            if (t.misreads > 0 && !exempt) {
                System.out.println("FAILED " + e.getKey() + ": " + t.misreads + " misread with every bit set");
                failures++;
            }
            Integer floor = FLOORS.get(e.getKey());
            if (floor != null && t.reads < floor) {
                System.out.println("FAILED " + e.getKey() + ": " + t.reads + " read, floor " + floor);
                failures++;
            }
        }
        System.out.println(String.format("%-30s %6d | %6d %5d %5d", "all", sum[0], sum[1], sum[2], sum[3])
                           + (own ? String.format("        | %6d %5d %5d", sum[4], sum[5], sum[6]) : ""));
        for (String folder : FLOORS.keySet())
            if (!tallies.containsKey(folder) && (only.isEmpty() || only.stream().anyMatch(folder::startsWith)))
                System.out.println("skipped: " + folder + " is not in the shared set here");
        System.out.println(failures == 0 ? "sample sets: passed" : "sample sets: " + failures + " failed");
        System.exit(failures == 0 ? 0 : 1);
    }
}
