#include "toolkit/JpegDecoder.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <new>

#include <jpeglib.h>

#include <jerror.h>

namespace tavrel {

namespace {

// Beyond this many pixels a picture is refused rather than decoded: a damaged header may
// claim up to 65500 x 65500, which would need gigabytes.
constexpr unsigned long long MaxPixels = 100'000'000ULL;
constexpr int RgbBytes = 3;

// libjpeg's error manager, extended with the way back out of a fatal error. libjpeg is C:
// a fatal error leaves its frames by longjmp, never by a C++ exception.
struct ErrorManager {
    jpeg_error_mgr Pub;
    std::jmp_buf Escape;
    int Code;
};

[[noreturn]] void OnFatalError(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    manager->Code = manager->Pub.msg_code;
    std::longjmp(manager->Escape, 1);
}

void IgnoreMessage(j_common_ptr /*cinfo*/, int /*level*/) {}
void IgnoreOutput(j_common_ptr /*cinfo*/) {}

void Prepare(jpeg_decompress_struct& cinfo, ErrorManager& manager) {
    cinfo.err = jpeg_std_error(&manager.Pub);
    manager.Pub.error_exit = OnFatalError;
    manager.Pub.emit_message = IgnoreMessage;
    manager.Pub.output_message = IgnoreOutput;
    manager.Code = 0;
}

// Fails with a libjpeg code from inside the setjmp region.
[[noreturn]] void Fail(jpeg_decompress_struct& cinfo, int code) {
    cinfo.err->msg_code = code;
    (*cinfo.err->error_exit)(reinterpret_cast<j_common_ptr>(&cinfo));
    // error_exit does not return; satisfy [[noreturn]] in case it ever did.
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo.err)->Escape, 1);
}

// The setjmp regions below create no objects with destructors after setjmp: whatever
// must survive a longjmp lives in the caller's objects, reached through references.

int ReadHeaderInto(const unsigned char* data, std::size_t size, JpegHeader& header) {
    jpeg_decompress_struct cinfo{};
    ErrorManager manager{};
    Prepare(cinfo, manager);
    if (setjmp(manager.Escape) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return manager.Code;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    header.Width = static_cast<int>(cinfo.image_width);
    header.Height = static_cast<int>(cinfo.image_height);
    header.ColorSpace = static_cast<int>(cinfo.jpeg_color_space);
    jpeg_destroy_decompress(&cinfo);
    return 0;
}

// Sized outside libjpeg's frames; an allocation failure becomes libjpeg's out-of-memory code.
bool AllocateRows(DecodedJpeg& out) {
    try {
        out.Rgb.resize(static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(out.Height) *
                       RgbBytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void DecodeInto(const unsigned char* data, std::size_t size, DecodedJpeg& out) {
    jpeg_decompress_struct cinfo{};
    ErrorManager manager{};
    Prepare(cinfo, manager);
    if (setjmp(manager.Escape) != 0) {
        jpeg_destroy_decompress(&cinfo);
        out.ErrorCode = manager.Code;
        return;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1;
    jpeg_calc_output_dimensions(&cinfo);
    if (static_cast<unsigned long long>(cinfo.output_width) * cinfo.output_height > MaxPixels)
        Fail(cinfo, JERR_IMAGE_TOO_BIG);

    out.Width = static_cast<int>(cinfo.output_width);
    out.Height = static_cast<int>(cinfo.output_height);
    if (!AllocateRows(out))
        Fail(cinfo, JERR_OUT_OF_MEMORY);

    jpeg_start_decompress(&cinfo);
    const std::size_t stride = static_cast<std::size_t>(out.Width) * RgbBytes;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.Rgb.data() + stride * cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
            break; // only a suspending source stops early; the memory source never does
        out.RowsDecoded = static_cast<int>(cinfo.output_scanline);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

} // namespace

EJpegError::EJpegError(int code)
    : std::runtime_error("JPEG error #" + std::to_string(code)), code_(code) {}

JpegHeader ReadJpegHeader(const unsigned char* data, std::size_t size) {
    JpegHeader header;
    if (const int code = ReadHeaderInto(data, size, header); code != 0)
        throw EJpegError(code);
    return header;
}

DecodedJpeg DecodeJpeg(const unsigned char* data, std::size_t size) {
    DecodedJpeg out;
    DecodeInto(data, size, out);
    return out;
}

} // namespace tavrel
