#include "frames/Thumbnail.h"

#include "frames/JpegWriter.h"
#include "frames/QuickLook.h"
#include "frames/ThumbnailPath.h"
#include "frames/ThumbnailPicture.h"
#include "runtime/InOutError.h"
#include "runtime/SafeFile.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tavrel::frames {

namespace {

// Small enough for a thumbnail, sharp enough for a person to recognise the pass.
constexpr int Quality = 90;

ThumbnailResult Failed(const std::string& path, const std::exception& error) {
    ThumbnailResult result;
    result.outcome = ThumbnailOutcome::Failed;
    result.path = path;
    result.error = error.what();
    return result;
}

ThumbnailResult Kept(const std::string& path) {
    ThumbnailResult result;
    result.outcome = ThumbnailOutcome::Kept;
    result.path = path;
    return result;
}

} // namespace

ThumbnailResult DrawThumbnail(const std::string& segmentPath, const ThumbnailOptions& options) {
    if (options.channel < 1 || options.channel > 5)
        throw std::invalid_argument("AVHRR channel " + std::to_string(options.channel));
    const std::string path = ThumbnailPath(segmentPath);
    if (!options.replace) {
        if (const std::string shown = FindThumbnail(segmentPath); !shown.empty())
            return Kept(shown);
    }

    QuickLook look;
    SegmentReport report;
    try {
        look = RenderQuickLook(segmentPath, options.channel, report);
    } catch (const EInOutError& error) {
        return Failed(segmentPath, error);
    }
    if (!report.IsHrpt()) {
        ThumbnailResult result;
        result.outcome = ThumbnailOutcome::NotHrpt;
        return result;
    }

    const QuickLook fitted = FitThumbnail(look);
    try {
        const std::vector<std::uint8_t> jpeg =
            EncodeGreyJpeg(fitted.pixels, fitted.width, fitted.height, Quality);
        // Whole or not at all; without --force an existing name is left alone.
        SafeFile file(path);
        file.WriteAll(jpeg.data(), jpeg.size());
        if (!file.Commit(options.replace)) {
            // Something took the name meanwhile: a thumbnail the window shows is kept; a
            // folder or a dangling link is in the way, which only --force may replace.
            if (const std::string shown = FindThumbnail(segmentPath); !shown.empty())
                return Kept(shown);
            return Failed(path, EInOutError(ErrorAccessDenied));
        }
    } catch (const EInOutError& error) {
        return Failed(path, error);
    } catch (const JpegEncodeError& error) {
        return Failed(path, error);
    }
    ThumbnailResult result;
    result.outcome = ThumbnailOutcome::Written;
    result.path = path;
    result.width = fitted.width;
    result.height = fitted.height;
    return result;
}

} // namespace tavrel::frames
