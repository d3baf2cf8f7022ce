// Frames of random bars with no symbol in them, read through the real library with every
// symbology bit set: any result is a false read. The frames are seeded, so a failure names
// a frame that can be rendered again.
//
//   java -cp CLASSES ovtest.RandomStripesTest [FRAMES] [SEED]
//
// Each frame is 8-bit grey, 240 to 400 pixels wide and 60 to 120 high, holding one run of
// 20 to 70 bars and spaces of 1 to 4 modules (1.5 to 3.5 pixels a module) across its middle,
// with quiet zones, a light gradient and noise, so that every 1D, postal and stacked reader
// sees bar-like edges.
package ovtest;

import com.tolvaric.Ostrevane.OVAPI.OVAPI;
import com.tolvaric.Ostrevane.OVAPI.OVResult;

import java.util.Random;

public final class RandomStripesTest {
    private RandomStripesTest() {}

    static byte[] frame(Random rng, int width, int height) {
        double module = 1.5 + rng.nextDouble() * 2.0;
        int elements = 20 + rng.nextInt(51);
        double[] edges = new double[elements + 1];
        double total = 0;
        for (int i = 0; i < elements; i++) {
            edges[i] = total;
            total += (1 + rng.nextInt(4)) * module;
        }
        edges[elements] = total;
        double start = Math.max(10.0, (width - total) / 2.0);
        int top = height / 6, bottom = height - height / 6;
        int dark = 20 + rng.nextInt(60), light = 170 + rng.nextInt(70);
        double noise = rng.nextDouble() * 12.0;
        byte[] pixels = new byte[width * height];
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                double level = light - 30.0 * x / width;
                double u = x + 0.5 - start;
                if (y >= top && y < bottom && u >= 0 && u < total) {
                    int e = 0;
                    while (e + 1 < elements && edges[e + 1] <= u)
                        e++;
                    if (e % 2 == 0)
                        level = dark;
                }
                level += rng.nextGaussian() * noise;
                pixels[y * width + x] = (byte) Math.max(0, Math.min(255, (int) Math.round(level)));
            }
        return pixels;
    }

    public static void main(String[] args) {
        int frames = args.length > 0 ? Integer.parseInt(args[0]) : 8000;
        long seed = args.length > 1 ? Long.parseLong(args[1]) : 1;
        OVAPI api = new OVAPI();
        int reads = 0;
        for (int i = 0; i < frames; i++) {
            Random rng = new Random(seed * 1_000_003L + i);
            int width = 240 + rng.nextInt(161), height = 60 + rng.nextInt(61);
            byte[] pixels = frame(rng, width, height);
            OVResult r = api.JNIRecognizeImage(pixels, width, height, width, 8, SampleSetsTest.ALL_BITS, false);
            if (r != null && r.status == OVResult.STATUS_OK && r.type != 0) {
                reads++;
                System.out.println(String.format("false read in frame %d (seed %d): type 0x%x conf %d \"%s\"", i, seed,
                                                 r.type, r.confidence, SampleSetsTest.printable(r.text)));
            }
        }
        System.out.println(frames + " random-stripe frames, " + reads + " read");
        System.exit(reads == 0 ? 0 : 1);
    }
}
