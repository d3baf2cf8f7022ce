// Small JNI helpers shared by the native entries: exception barrier, checked array copies.
#pragma once

#include <jni.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "core/image/Image.h"
#include "jni/FrameInput.h"

// Throws className(message) unless a Java exception is already pending.
void ThrowUnlessPending(JNIEnv* env, const char* className, const char* message);

// Runs body and turns any C++ exception into a pending Java exception (OutOfMemoryError for a
// failed allocation) and a null result, so that no exception reaches the JVM.
template <typename Body>
auto Guarded(JNIEnv* env, Body body) -> decltype(body())
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        ThrowUnlessPending(env, "java/lang/OutOfMemoryError", "native allocation failed");
    } catch (const std::exception& e) {
        ThrowUnlessPending(env, "java/lang/IllegalStateException", e.what());
    } catch (...) {
        ThrowUnlessPending(env, "java/lang/IllegalStateException", "native failure");
    }
    return nullptr;
}

// Length of a Java byte array; 0 for null.
int64_t ArrayLength(JNIEnv* env, jbyteArray array);

// Copies the first count bytes of array; false with the Java exception pending on failure.
bool ReadBytes(JNIEnv* env, jbyteArray array, int64_t count, std::vector<unsigned char>* out);

// A new Java byte array holding count bytes; null with the Java exception pending on failure.
jbyteArray NewJavaBytes(JNIEnv* env, const unsigned char* bytes, int64_t count);
jbyteArray EmptyJavaBytes(JNIEnv* env);

// The binarised image of packed grey rows (width bytes each), or null when it cannot be built.
std::unique_ptr<ImageBitonal> BinariseGrey(std::vector<unsigned char>& grey, const FrameLayout& layout);
