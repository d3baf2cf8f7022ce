// Minimal test harness: named groups of checks, a count of passed and failed checks, and a
// closing "N passed, N failed" line. A group that throws counts as one failure.
package ovtest;

import java.util.Arrays;

final class Check {
    interface Body {
        void run() throws Exception;
    }

    private static int passed;
    private static int failed;
    private static String group = "";

    private Check() {}

    static void group(String name, Body body) {
        group = name;
        System.out.println("[ RUN  ] " + name);
        int failedBefore = failed;
        try {
            body.run();
        } catch (Throwable t) {
            fail("threw " + t);
            t.printStackTrace(System.out);
        }
        System.out.println((failed == failedBefore ? "[  OK  ] " : "[ FAIL ] ") + name);
    }

    static void fail(String message) {
        failed++;
        System.out.println("  FAILED in " + group + ": " + message);
    }

    static void isTrue(boolean condition, String what) {
        if (condition)
            passed++;
        else
            fail(what);
    }

    static void equal(long expected, long actual, String what) {
        isTrue(expected == actual, what + ": expected " + expected + ", got " + actual);
    }

    static void equal(Object expected, Object actual, String what) {
        isTrue(expected == null ? actual == null : expected.equals(actual),
               what + ": expected " + expected + ", got " + actual);
    }

    static void equalBytes(byte[] expected, byte[] actual, String what) {
        if (expected == null || actual == null) {
            isTrue(expected == actual, what + ": null array");
            return;
        }
        if (Arrays.equals(expected, actual)) {
            passed++;
            return;
        }
        if (expected.length != actual.length) {
            fail(what + ": length expected " + expected.length + ", got " + actual.length);
            return;
        }
        for (int i = 0; i < expected.length; i++)
            if (expected[i] != actual[i]) {
                fail(what + ": byte " + i + " expected " + (expected[i] & 255) + ", got " + (actual[i] & 255));
                return;
            }
    }

    static int finish() {
        System.out.println(passed + " passed, " + failed + " failed");
        return failed == 0 ? 0 : 1;
    }
}
