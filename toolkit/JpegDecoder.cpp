#include "toolkit/JpegDecoder.h"

#include <bit>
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

// libjpeg-turbo's extended colour spaces give the same colours in another byte order;
// the filler byte of BGRA and ARGB is always 0xFF.
J_COLOR_SPACE OutputColorSpace(JpegPixelFormat format) {
    if (format == JpegPixelFormat::Rgb24)
        return JCS_RGB;
    return std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
}

void DecodeInto(const unsigned char* data, std::size_t size, JpegPixelFormat format, JpegRows& rows,
                JpegDecoding& out) {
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
    cinfo.out_color_space = OutputColorSpace(format);
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1;
    jpeg_calc_output_dimensions(&cinfo);
    if (static_cast<unsigned long long>(cinfo.output_width) * cinfo.output_height > MaxPixels)
        Fail(cinfo, JERR_IMAGE_TOO_BIG);

    out.Width = static_cast<int>(cinfo.output_width);
    out.Height = static_cast<int>(cinfo.output_height);
    // Outside libjpeg's frames; no memory becomes libjpeg's out-of-memory code.
    if (!rows.Allocate(out.Width, out.Height))
        Fail(cinfo, JERR_OUT_OF_MEMORY);

    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rows.Row(static_cast<int>(cinfo.output_scanline));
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

JpegDecoding DecodeJpegInto(const unsigned char* data, std::size_t size, JpegPixelFormat format,
                            JpegRows& rows) {
    JpegDecoding out;
    DecodeInto(data, size, format, rows, out);
    return out;
}

} // namespace tavrel
