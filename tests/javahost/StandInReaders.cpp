// Test-only JNI hook for the Java result-object suite: ovtest.StandIns.script(n) replaces the
// 1D reader slot of the dispatch with a scripted stand-in, so the Java side sees success
// objects of exactly the data, types and mode transitions it scripts (and engine failures
// around them), which the real readers give only for particular symbols.
// ovtest.StandIns.setField reaches the exported setStringField, ovtest.StandIns.throwInside
// the exception barrier of the native entries. Built into libovapi_standins.so, never into
// libovapi.so.
#include <jni.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <new>
#include <string>
#include <vector>

#include "core/result/BarcodeResult.h"
#include "engine/ReaderSlots.h"
#include "core/result/RecognizerOptions.h"
#include "jni/JniUtil.h"
#include "jni/PixelHelpers.h"

namespace {

int scenario = 0;

// The result of scenario 10, as ovtest.StandIns.scriptText left it.
struct ScriptedText {
    int32_t type = 0;
    std::vector<unsigned char> data;
    std::vector<ModeTransition> transitions;
} scriptedText;

BarcodeResult* NewResult(int32_t type, int32_t confidence, const void* data, int32_t length)
{
    auto* r = new BarcodeResult;
    r->SetType(type);
    r->SetConfidence(confidence);
    r->SetData(data, length);
    r->SetCorners({-5, -7}, {30, 2}, {31, 40}, {1, 41});
    return r;
}

// FNV-1a over the bitmap rows: equal frames give equal bitmaps.
uint32_t RowsHash(const Bitmap* bitmap)
{
    uint32_t h = 2166136261u;
    for (int64_t i = 0; i < int64_t(bitmap->height) * bitmap->stride; ++i)
        h = (h ^ bitmap->rows[i]) * 16777619u;
    return h;
}

int32_t ScriptedOneD(const RecognizerOptions* options, const Bitmap* bitmap, BarcodeResultList* results,
                     const int32_t*, ReaderCallContext*)
{
    switch (scenario) {
    case 1: // two bytes without a 0 byte
        results->push_back(NewResult(0x800, 87, "AB", 2));
        return 0;
    case 2: { // Latin-1 byte and an inner 0 byte
        const unsigned char bytes[] = {0x41, 0xE9, 0x00, 0x42};
        results->push_back(NewResult(0x1000, 64, bytes, 4));
        return 0;
    }
    case 3: { // a 4-byte UTF-8 sequence, then ASCII
        const unsigned char bytes[] = {0xF0, 0x9F, 0x98, 0x80, 'x'};
        results->push_back(NewResult(0x2000000, 100, bytes, 5));
        return 0;
    }
    case 4: // an unrecognised result ahead of a recognised one, then a failure
        results->push_back(NewResult(0, 99, "LOCATED", 7));
        results->push_back(NewResult(0x100, 50, "AFTER-FAILURE", 13));
        return 9001;
    case 5: // a recognised result, then a thrown string
        results->push_back(NewResult(0x800, 70, "BEFORE-THROW", 12));
        throw std::string("stand-in reader failed");
    case 6: // recognised without data
        results->push_back(NewResult(0x800, 40, nullptr, 0));
        return 0;
    case 7: { // echoes what the engine handed over
        char text[128];
        std::snprintf(text, sizeof text, "%x %d %d %dx%d/%d %08x", static_cast<unsigned>(options->symbologies),
                      options->maxResults, options->scanStep, bitmap->width, bitmap->height, bitmap->stride,
                      RowsHash(bitmap));
        results->push_back(NewResult(0x800, 90, text, static_cast<int32_t>(std::string(text).size())));
        return 0;
    }
    case 8: // located only
        results->push_back(NewResult(0, 80, "LOCATED", 7));
        return 0;
    case 9: // out of memory before any result
        throw std::bad_alloc();
    case 10: { // the bytes and mode transitions Java scripted
        BarcodeResult* r = NewResult(scriptedText.type, 77, scriptedText.data.data(),
                                     static_cast<int32_t>(scriptedText.data.size()));
        r->SetModeTransitions(scriptedText.transitions);
        results->push_back(r);
        return 0;
    }
    default:
        return 0;
    }
}

std::unique_ptr<ScopedReaderSlots> active;

const ReaderSlots& ScriptedSlots()
{
    static ReaderSlots slots = [] {
        ReaderSlots s = ProductionReaderSlots();
        s.reader1D = ScriptedOneD;
        return s;
    }();
    return slots;
}

} // namespace

extern "C" JNIEXPORT void JNICALL Java_ovtest_StandIns_script(JNIEnv*, jclass, jint n)
{
    scenario = n;
    if (n == 0)
        active.reset();
    else if (!active)
        active = std::make_unique<ScopedReaderSlots>(ScriptedSlots());
}

// Sets the result of scenario 10: its type, data bytes and mode transitions (position, mode,
// value triples).
extern "C" JNIEXPORT void JNICALL Java_ovtest_StandIns_scriptText(JNIEnv* env, jclass, jint type, jbyteArray data,
                                                                 jintArray transitions)
{
    scriptedText.type = type;
    const jsize n = env->GetArrayLength(data);
    scriptedText.data.assign(static_cast<size_t>(n), 0);
    env->GetByteArrayRegion(data, 0, n, reinterpret_cast<jbyte*>(scriptedText.data.data()));
    std::vector<jint> flat(static_cast<size_t>(env->GetArrayLength(transitions)));
    env->GetIntArrayRegion(transitions, 0, static_cast<jsize>(flat.size()), flat.data());
    scriptedText.transitions.clear();
    for (size_t i = 0; i + 2 < flat.size(); i += 3)
        scriptedText.transitions.push_back(ModeTransition{flat[i], flat[i + 1], flat[i + 2]});
}

extern "C" JNIEXPORT void JNICALL Java_ovtest_StandIns_setField(JNIEnv* env, jclass, jobject object, jstring name,
                                                               jstring value)
{
    const char* field = env->GetStringUTFChars(name, nullptr);
    if (!field)
        return;
    setStringField(env, object, field, value);
    env->ReleaseStringUTFChars(name, field);
}

// Throws kind 1 std::bad_alloc, 2 std::runtime_error, 3 a std::string, 4 an int inside the
// barrier every native entry runs in; anything else returns a string.
extern "C" JNIEXPORT jstring JNICALL Java_ovtest_StandIns_throwInside(JNIEnv* env, jclass, jint kind)
{
    return Guarded(env, [&]() -> jstring {
        switch (kind) {
        case 1: throw std::bad_alloc();
        case 2: throw std::runtime_error("stand-in failure");
        case 3: throw std::string("thrown text");
        case 4: throw 42;
        default: return env->NewStringUTF("no throw");
        }
    });
}
