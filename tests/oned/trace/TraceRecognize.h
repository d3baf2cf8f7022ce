// End-to-end helpers of the 1D reader tests: a grey frame through the host's request path
// (adaptive binarisation, a recogniser with maximum results 1 and scan step 10), a watchdog
// that aborts a recognition that never ends, and rendering of width strings.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/image/Image.h"
#include "engine/BarcodeRecognizer.h"
#include "support/GreyRender.h"

namespace tracetest {

// The reader has no time limit of its own: a test run that outlives the cap is taken for
// an endless loop and ends the program with a message.
class Watchdog {
public:
    Watchdog(int seconds, std::string what) : what_(std::move(what)) {
        thread_ = std::thread([this, seconds] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
                std::fprintf(stderr, "watchdog: %s did not finish in %d s\n", what_.c_str(), seconds);
                std::abort();
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

struct Recognition {
    int32_t status = 0;
    int32_t count = 0;
    int32_t type = 0;
    int32_t confidence = 0;
    std::string text;
    std::vector<int32_t> types;  // every result left in the list
};

// The request path: packed grey rows, binarised, read with the host's options.
inline Recognition RecognizeGrey(const testsupport::GreyFrame& frame, int32_t mask,
                                 const std::string& what = "recognition", int capSeconds = 60) {
    std::vector<uint8_t> packed(static_cast<size_t>(frame.width) * frame.height);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            packed[static_cast<size_t>(y) * frame.width + x] = frame.At(x, y);
    std::unique_ptr<ImageBitonal> image(ImageFactory::CreateBitonalFromPixels(
        frame.height, frame.width, frame.width, 8, packed.data(), 2, nullptr));
    Recognition r;
    if (!image) {
        r.status = -1;
        return r;
    }
    BarcodeRecognizer recognizer;
    recognizer.SetMaxResults(1);
    recognizer.SetScanStep(10);
    recognizer.SetSymbologies(mask);
    {
        Watchdog watchdog(capSeconds, what);
        r.status = recognizer.Recognize(image.get(), 0, &r.count);
    }
    for (int32_t i = 0; BarcodeResult* result = recognizer.GetResult(i); ++i)
        r.types.push_back(result->GetType());
    if (BarcodeResult* first = recognizer.GetResult(0)) {
        r.type = first->GetType();
        r.confidence = first->GetConfidence();
        if (first->GetData() && first->GetDataLength() > 0)
            r.text.assign(reinterpret_cast<const char*>(first->GetData()),
                          static_cast<size_t>(first->GetDataLength() - 1));
    }
    return r;
}

// One row of modules from a width string ('1'..'9' modules per element, bar first).
inline std::vector<uint8_t> ModulesOf(const std::string& widths) {
    std::vector<uint8_t> modules;
    bool bar = true;
    for (char c : widths) {
        modules.insert(modules.end(), static_cast<size_t>(c - '0'), bar ? 1 : 0);
        bar = !bar;
    }
    return modules;
}

} // namespace tracetest
