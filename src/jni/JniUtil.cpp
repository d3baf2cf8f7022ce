// Small JNI helpers shared by the native entries.
#include "jni/JniUtil.h"

// Wraps the JNI steps that the native entries share. The array helpers report failure as null or
// false and leave the Java exception pending, so a caller has to return to Java at once.
// ThrowUnlessPending keeps an earlier exception, as FindClass and ThrowNew must not run while one
// is pending.
void ThrowUnlessPending(JNIEnv* env, const char* className, const char* message)
{
    if (env->ExceptionCheck())
        return;
    jclass cls = env->FindClass(className);
    if (cls)
        env->ThrowNew(cls, message);
}

int64_t ArrayLength(JNIEnv* env, jbyteArray array)
{
    return array ? env->GetArrayLength(array) : 0;
}

bool ReadBytes(JNIEnv* env, jbyteArray array, int64_t count, std::vector<unsigned char>* out)
{
    // Allocates count bytes up front, so callers check count against the array first.
    out->assign(static_cast<size_t>(count), 0);
    if (count > 0)
        env->GetByteArrayRegion(array, 0, static_cast<jsize>(count), reinterpret_cast<jbyte*>(out->data()));
    return !env->ExceptionCheck();
}

jbyteArray NewJavaBytes(JNIEnv* env, const unsigned char* bytes, int64_t count)
{
    jbyteArray array = env->NewByteArray(static_cast<jsize>(count));
    if (!array)
        return nullptr;
    if (count > 0) {
        env->SetByteArrayRegion(array, 0, static_cast<jsize>(count), reinterpret_cast<const jbyte*>(bytes));
        if (env->ExceptionCheck())
            return nullptr;
    }
    return array;
}

jbyteArray EmptyJavaBytes(JNIEnv* env)
{
    return env->NewByteArray(0);
}

std::unique_ptr<ImageBitonal> BinariseGrey(std::vector<unsigned char>& grey, const FrameLayout& layout)
{
    // Rows in grey are width bytes apart; layout.stride describes the caller's array and does not
    // apply here.
    return std::unique_ptr<ImageBitonal>(ImageFactory::CreateBitonalFromPixels(
        layout.height, layout.width, layout.width, 8, grey.data(), 2, nullptr));
}
