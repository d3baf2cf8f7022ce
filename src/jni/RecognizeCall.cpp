// The Java native method JNIRecognizeImage and the OVResult objects it returns. The frame is
// checked, converted to packed grey rows, passed through the blur gate and binarised; the
// engine then reads it, and the first recognised result becomes the answer.
#include <jni.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/image/Image.h"
#include "engine/BarcodeRecognizer.h"
#include "core/result/BarcodeResult.h"
#include "core/result/SymbologyMask.h"
#include "jni/BlurGate.h"
#include "jni/FrameInput.h"
#include "jni/JniUtil.h"
#include "jni/ResultText.h"

namespace {

// Turns one Java frame into one Java result object. Recognise tests the type mask first, then the
// frame sizes, then optionally blur, and only then pays for binarising and reading; each rejection
// leaves through NoResultObject with its own status, and a recognised barcode leaves through
// SuccessObject. Both builders look up the Java classes and construct the object through
// NewResult. A null return from any step means that a JNI call failed, and it is passed straight
// up to Java. Only the blurred-frame counter survives from one call to the next.
constexpr char kLocationClass[] = "com/tolvaric/Ostrevane/OVAPI/OVResultIdentLocation";
constexpr char kResultClass[] = "com/tolvaric/Ostrevane/OVAPI/OVResult";
// The twelve parameters here must keep the order and types of the args array in NewResult; a
// change to the Java constructor has to be made in both places.
constexpr char kResultConstructor[] =
    "(JJLjava/lang/String;[BJJ"
    "Lcom/tolvaric/Ostrevane/OVAPI/OVResultIdentLocation;"
    "Lcom/tolvaric/Ostrevane/OVAPI/OVResultIdentLocation;"
    "Lcom/tolvaric/Ostrevane/OVAPI/OVResultIdentLocation;"
    "Lcom/tolvaric/Ostrevane/OVAPI/OVResultIdentLocation;IJ)V";

// Status values for the Java side; a success carries the literal 0 that SuccessObject passes.
constexpr int kStatusNoValues = 1;
constexpr int kStatusBlurred = 4;
constexpr int kStatusInvalidType = 6;
constexpr char kNoValuesMessage[] = "No values found!";
constexpr char kBlurredMessage[] = "Image is blurred!";
constexpr char kInvalidTypeMessage[] = "Invalid Barcode Type Requested!";

// Consecutive frames the blur gate rejected. Process-wide and unguarded: calls must not run
// concurrently.
int32_t blurredFrameCount = 0;

// Holds JNI local references, which die when the native call returns, so it is filled anew for
// each result and must not be kept in a static.
struct ResultClasses {
    jclass location = nullptr;
    jmethodID locationInit = nullptr;
    jclass result = nullptr;
    jmethodID resultInit = nullptr;
};

// False with NoClassDefFoundError or NoSuchMethodError pending when a class is missing.
bool FindResultClasses(JNIEnv* env, ResultClasses* c)
{
    c->location = env->FindClass(kLocationClass);
    if (!c->location)
        return false;
    c->locationInit = env->GetMethodID(c->location, "<init>", "(JJ)V");
    if (!c->locationInit)
        return false;
    c->result = env->FindClass(kResultClass);
    if (!c->result)
        return false;
    c->resultInit = env->GetMethodID(c->result, "<init>", kResultConstructor);
    return c->resultInit != nullptr;
}

jobject NewLocation(JNIEnv* env, const ResultClasses& c, jlong x, jlong y)
{
    return env->NewObject(c.location, c.locationInit, x, y);
}

// NewObjectA reads each jvalue by the constructor signature, so every slot has to be set through
// the matching union member: j for long, i for int, l for an object. Slots 6 to 9 take the four
// corners, slot 10 the status.
jobject NewResult(JNIEnv* env, const ResultClasses& c, jlong type, jstring text, jbyteArray data,
                  jlong dataLength, jlong confidence, jobject const corners[4], jint status)
{
    jvalue args[12];
    args[0].j = 0;
    args[1].j = type;
    args[2].l = text;
    args[3].l = data;
    args[4].j = dataLength;
    args[5].j = confidence;
    for (int i = 0; i < 4; ++i)
        args[6 + i].l = corners[i];
    args[10].i = status;
    args[11].j = 0;
    return env->NewObjectA(c.result, c.resultInit, args);
}

// Builds a complete object even without a barcode: type 0, an empty data array, the message as
// text, and a single (0, 0) location shared by all four corners.
jobject NoResultObject(JNIEnv* env, int status, const char* message)
{
    ResultClasses c;
    if (!FindResultClasses(env, &c))
        return nullptr;
    jobject origin = NewLocation(env, c, 0, 0);
    if (!origin)
        return nullptr;
    jstring text = env->NewStringUTF(message);
    if (!text)
        return nullptr;
    jbyteArray data = EmptyJavaBytes(env);
    if (!data)
        return nullptr;
    jobject const corners[4] = {origin, origin, origin, origin};
    return NewResult(env, c, 0, text, data, 0, 0, corners, status);
}

// Copies the corners, data and text of r into Java objects, so nothing returned refers to the
// engine's memory.
jobject SuccessObject(JNIEnv* env, BarcodeResult& r)
{
    ResultClasses c;
    if (!FindResultClasses(env, &c))
        return nullptr;
    const tagPOINT* points[4] = {r.GetCorner1(), r.GetCorner2(), r.GetCorner3(), r.GetCorner4()};
    jobject corners[4];
    for (int i = 0; i < 4; ++i) {
        corners[i] = NewLocation(env, c, points[i]->x, points[i]->y);
        if (!corners[i])
            return nullptr;
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(r.GetData());
    // Missing data or a length of 0 or less both become 0, which yields an empty Java array
    // instead of a negative size.
    const int length = bytes && r.GetDataLength() > 0 ? r.GetDataLength() : 0;
    jbyteArray data = NewJavaBytes(env, bytes, length);
    if (!data)
        return nullptr;
    // A result without data has a null text.
    jstring text = nullptr;
    if (length > 0) {
        // The text is built from the raw bytes together with the mode transitions, and the last
        // argument tells whether the result is a QR code.
        text = NewResultText(env, bytes, length, r.GetModeTransitions(), r.GetType() == SymbologyQRCode);
        if (!text)
            return nullptr;
    }
    return NewResult(env, c, r.GetType(), text, data, length, r.GetConfidence(), corners, 0);
}

jobject Recognise(JNIEnv* env, jbyteArray image, jint width, jint height, jint stride, jint bitsPerPixel,
                  jlong types, jboolean checkBlur)
{
    // Keeps the low 32 bits of types. Bit 31 makes the mask negative and is refused: 0x80000000 is
    // rejected, while 0x100000001 loses its upper half and becomes 1.
    const int32_t mask = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(types)));
    if (mask < 0)
        return NoResultObject(env, kStatusInvalidType, kInvalidTypeMessage);

    FrameLayout layout;
    if (!image || !CheckFrame(ArrayLength(env, image), width, height, stride, bitsPerPixel, false, &layout))
        return NoResultObject(env, kStatusNoValues, kNoValuesMessage);
    std::vector<unsigned char> grey;
    {
        // The inner scope frees the raw copy before binarisation, so the two large buffers do not
        // add to its memory peak.
        std::vector<unsigned char> span;
        if (!ReadBytes(env, image, layout.SpanBytes(), &span))
            return nullptr;
        grey = GreyFromFrame(span.data(), layout);
    }

    if (checkBlur) {
        // Height 5 picks row 2, height 1 row 0; CheckFrame has ensured that at least one row
        // exists.
        const unsigned char* middleRow = grey.data() + int64_t(layout.height / 2) * layout.width;
        // Of a run of blurred frames four are rejected and the fifth goes through.
        if (IsRowBlurred(middleRow, layout.width) && blurredFrameCount <= 3) {
            // The counter is tested before it grows: values 0 to 3 reject and leave 1 to 4, then a
            // fifth blurred frame finds 4 and passes.
            ++blurredFrameCount;
            return NoResultObject(env, kStatusBlurred, kBlurredMessage);
        }
        // Reached by a sharp frame as well as by the one let through, so either starts a new run.
        // Calls with checkBlur off leave the counter alone.
        blurredFrameCount = 0;
    }

    std::unique_ptr<ImageBitonal> bitonal = BinariseGrey(grey, layout);
    // Swapping with an empty temporary releases the grey buffer before the engine runs; clear()
    // would keep its capacity.
    std::vector<unsigned char>().swap(grey);
    if (!bitonal)
        return NoResultObject(env, kStatusNoValues, kNoValuesMessage);

    BarcodeRecognizer recognizer;
    recognizer.SetMaxResults(1);
    recognizer.SetScanStep(10);
    recognizer.SetSymbologies(mask);
    int32_t count = 0;
    // The engine's own status is not reported: only what it recognised counts.
    recognizer.Recognize(bitonal.get(), 0, &count);
    // The bitmap is no longer needed once Recognize has returned; the results are read from
    // recognizer alone.
    bitonal.reset();

    if (recognizer.GetRecognizedCount() > 0) {
        // After an engine failure the list is unranked and may hold unrecognised entries:
        // report the first recognised one.
        for (int32_t i = 0;; ++i) {
            // The loop has no bound of its own and ends at the first null entry. The pointer is
            // not deleted here, and recognizer stays alive until SuccessObject has finished with
            // it.
            BarcodeResult* r = recognizer.GetResult(i);
            if (!r)
                break;
            if (r->GetType() != 0)
                return SuccessObject(env, *r);
        }
    }
    return NoResultObject(env, kStatusNoValues, kNoValuesMessage);
}

} // namespace

extern "C" {

JNIEXPORT jobject JNICALL Java_com_tolvaric_Ostrevane_OVAPI_OVAPI_JNIRecognizeImage(
    JNIEnv* env, jobject, jbyteArray image, jint width, jint height, jint stride, jint bitsPerPixel, jlong types,
    jboolean checkBlur)
{
    // Guarded turns a C++ exception into a pending Java one and returns null; the locals of
    // Recognise, buffers and engine included, are released during unwinding.
    return Guarded(env, [&] { return Recognise(env, image, width, height, stride, bitsPerPixel, types, checkBlur); });
}

} // extern "C"
