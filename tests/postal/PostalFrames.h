// Frames for the postal reader tests: libzint symbols rendered to grey, turned by a small
// angle, binarised as the host does it, and read through the recogniser.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/image/Image.h"
#include "core/result/BarcodeResult.h"

namespace postaltest {

// zint symbology numbers of the postal symbols.
constexpr int kZintPostNet = 40;
constexpr int kZintAusPost = 63;
constexpr int kZintAusReply = 66;
constexpr int kZintAusRoute = 67;
constexpr int kZintAusRedirect = 68;
constexpr int kZintRoyalMail = 70;
constexpr int kZintIntelligentMail = 85;

// Public mask bits.
constexpr int32_t kMaskPostNet = 0x100000;
constexpr int32_t kMaskIntelligentMail = 0x4000000;
constexpr int32_t kMaskRoyalMail = 0x8000000;
constexpr int32_t kMaskAustraliaPost = 0x10000000;

struct FrameSpec {
    int modulePx = 3;        // pixels per bar and per space
    int rowHeightPx = 0;     // pixels per matrix row; 0 = 3 x modulePx
    double degrees = 0.0;    // turn of the whole frame about its centre
    double noise = 0.0;      // Gaussian grey noise
    uint32_t seed = 1;
    int margin = 40;         // background pixels around the symbol
};

struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height
};

// The symbol's module matrix (1 = dark) rendered and turned; nothing when zint refuses data.
std::optional<GreyImage> RenderSymbol(int zintSymbology, const std::string& data, const FrameSpec& spec);
GreyImage BlankImage(int width, int height, uint8_t grey);
GreyImage Turned(const GreyImage& image, double degrees);

std::unique_ptr<ImageBitonal> Binarise(const GreyImage& image);

struct ReadResult {
    int32_t status = -1;
    int count = 0;
    std::string text;     // data without its terminating zero byte
    int32_t type = 0;
    int32_t confidence = 0;
    int32_t checkCount = 0;
    int32_t angle = 0;
    std::string name;
};

// Recognise with the mask, maxResults 1, the given append-check option.
ReadResult Recognise(const GreyImage& image, int32_t mask, bool appendCheck = false,
                     int32_t direction = 0, int32_t customerInfo = 0);

// Loads an 8-bit grey (or RGB, converted) PNG; nothing when it cannot be read.
std::optional<GreyImage> LoadPng(const std::string& path);

} // namespace postaltest
