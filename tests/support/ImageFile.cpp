// PNG (libpng's simplified reader) and JPEG (libjpeg) files to grey frames.
#include "ImageFile.h"

#include <algorithm>
#include <cstdio>
#include <csetjmp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <png.h>
#include <jpeglib.h>

namespace testsupport {

namespace {

// Turns image files into packed grey frames and gives the tests folder listings and raw file
// bytes. LoadGreyImage empties the output frame, then picks the PNG or JPEG decoder by the end of
// the file name, not by content. Both decoders fill the frame only after a complete decode, so a
// failure leaves it empty. The name test here lowers only the characters of s, so tail must be
// given in lower case; ListFiles passes its extensions through the same test.
bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() &&
           std::equal(tail.rbegin(), tail.rend(), s.rbegin(), [](char a, char b) { return std::tolower(a) == b; });
}

bool LoadPng(const std::string& path, GreyFrame* out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // The format is set after the header has been read and before PNG_IMAGE_SIZE, which works from
    // both the format and the dimensions.
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // Grey output has no alpha channel, so transparent pixels are composited onto this white.
    png_color background{255, 255, 255};
    if (!png_image_finish_read(&image, &background, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    out->stride = out->width;
    out->pixels = std::move(pixels);
    return true;
}

// The manager must stay the first member: OnJpegError casts the library's pointer to it back to
// the whole struct.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// The library does not expect error_exit to return, and its default ends the process; the jump
// goes back to LoadJpeg, which returns false.
void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

bool LoadJpeg(const std::string& path, GreyFrame* out)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return false;
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    // Set after jpeg_std_error, which fills in every handler and would overwrite this one.
    error.manager.error_exit = OnJpegError;
    std::vector<uint8_t> pixels;
    // The jump target must be set before the first library call that can fail.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file.get());
    jpeg_read_header(&info, TRUE);
    // Reading the header sets the default output colour space, so the override belongs between it
    // and jpeg_start_decompress.
    info.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&info);
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    pixels.resize(static_cast<size_t>(width) * height);
    while (info.output_scanline < info.output_height) {
        // The library advances output_scanline as rows are read, which moves the target row and
        // ends the loop.
        JSAMPROW row = pixels.data() + static_cast<size_t>(info.output_scanline) * width;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out->width = width;
    out->height = height;
    out->stride = width;
    out->pixels = std::move(pixels);
    return true;
}

} // namespace

bool LoadGreyImage(const std::string& path, GreyFrame* out)
{
    *out = GreyFrame();
    if (EndsWith(path, ".png"))
        return LoadPng(path, out);
    if (EndsWith(path, ".jpg") || EndsWith(path, ".jpeg"))
        return LoadJpeg(path, out);
    return false;
}

std::vector<std::string> ListFiles(const std::string& folder, const std::vector<std::string>& extensions)
{
    std::vector<std::string> files;
    // With an error code the iterator does not throw for a missing folder; the list just comes
    // back empty.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().string();
        for (const std::string& e : extensions)
            if (EndsWith(name, e))
                files.push_back(name);
    }
    // Directory order is unspecified, so sorting keeps test runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace testsupport
