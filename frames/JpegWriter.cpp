#include "frames/JpegWriter.h"

#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdio> // jpeglib.h needs FILE
#include <memory>
#include <new>
#include <string>

#include <jpeglib.h>

#include <jerror.h>

namespace tavrel::frames {

namespace {

// libjpeg is C: a fatal error leaves its frames by longjmp, never by a C++ exception.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf escape;
    int code;
};

[[noreturn]] void OnFatalError(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    manager->code = manager->pub.msg_code;
    std::longjmp(manager->escape, 1);
}

void IgnoreMessage(j_common_ptr /*cinfo*/, int /*level*/) {}
void IgnoreOutput(j_common_ptr /*cinfo*/) {}

// Fails with libjpeg's code, the way libjpeg itself fails.
[[noreturn]] void Fail(j_common_ptr cinfo, int code) {
    cinfo->err->msg_code = code;
    (*cinfo->err->error_exit)(cinfo);
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->escape, 1);
}

// A destination that appends to the caller's vector: the memory is owned by C++ objects
// outside libjpeg's frames, whatever way the encoding ends.
struct VectorDestination {
    jpeg_destination_mgr pub;
    std::vector<std::uint8_t>* out;
    std::array<JOCTET, 64 * 1024> chunk;
};

VectorDestination& DestinationOf(j_compress_ptr cinfo) {
    return *reinterpret_cast<VectorDestination*>(cinfo->dest);
}

void Append(j_compress_ptr cinfo, std::size_t count) {
    VectorDestination& destination = DestinationOf(cinfo);
    bool failed = false;
    try {
        destination.out->insert(destination.out->end(), destination.chunk.begin(),
                                destination.chunk.begin() + static_cast<std::ptrdiff_t>(count));
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    if (failed)
        Fail(reinterpret_cast<j_common_ptr>(cinfo), JERR_OUT_OF_MEMORY);
}

void StartChunk(j_compress_ptr cinfo) {
    VectorDestination& destination = DestinationOf(cinfo);
    destination.pub.next_output_byte = destination.chunk.data();
    destination.pub.free_in_buffer = destination.chunk.size();
}

boolean ChunkFull(j_compress_ptr cinfo) {
    Append(cinfo, DestinationOf(cinfo).chunk.size());
    StartChunk(cinfo);
    return TRUE;
}

void LastChunk(j_compress_ptr cinfo) {
    const VectorDestination& destination = DestinationOf(cinfo);
    Append(cinfo, destination.chunk.size() - destination.pub.free_in_buffer);
}

// The setjmp region creates no object with a destructor after setjmp: the destination
// and the result live in the caller's objects. Returns libjpeg's code, 0 when done.
int Encode(const std::uint8_t* pixels, int width, int height, int quality,
           VectorDestination& destination) {
    jpeg_compress_struct cinfo{};
    ErrorManager manager{};
    cinfo.err = jpeg_std_error(&manager.pub);
    manager.pub.error_exit = OnFatalError;
    manager.pub.emit_message = IgnoreMessage;
    manager.pub.output_message = IgnoreOutput;
    if (setjmp(manager.escape) != 0) {
        jpeg_destroy_compress(&cinfo);
        return manager.code == 0 ? JERR_OUT_OF_MEMORY : manager.code;
    }
    jpeg_create_compress(&cinfo);
    destination.pub.init_destination = StartChunk;
    destination.pub.empty_output_buffer = ChunkFull;
    destination.pub.term_destination = LastChunk;
    cinfo.dest = &destination.pub;
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg reads the rows and never writes them.
        JSAMPROW row = const_cast<JSAMPROW>(pixels + static_cast<std::size_t>(cinfo.next_scanline) *
                                                         static_cast<std::size_t>(width));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 0;
}

} // namespace

JpegEncodeError::JpegEncodeError(int code)
    : std::runtime_error("JPEG error #" + std::to_string(code)), code_(code) {}

std::vector<std::uint8_t> EncodeGreyJpeg(const std::vector<std::uint8_t>& pixels, int width,
                                         int height, int quality) {
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw std::invalid_argument("a grey picture of " + std::to_string(width) + " x " +
                                    std::to_string(height) + " pixels needs as many bytes");
    std::vector<std::uint8_t> bytes;
    // Large: kept off the stack.
    const auto destination = std::make_unique<VectorDestination>();
    destination->out = &bytes;
    if (const int code = Encode(pixels.data(), width, height, quality, *destination); code != 0)
        throw JpegEncodeError(code);
    return bytes;
}

} // namespace tavrel::frames
