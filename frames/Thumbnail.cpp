#include "frames/Thumbnail.h"

#include "frames/JpegWriter.h"
#include "frames/QuickLook.h"
#include "frames/ThumbnailPath.h"
#include "frames/ThumbnailPicture.h"
#include "runtime/FileHandle.h"
#include "runtime/InOutError.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

namespace tavrel::frames {

namespace {

// Small enough for a thumbnail, sharp enough for a person to recognise the pass.
constexpr int Quality = 90;

// The folder part of the path with its last "/", or "./" for a bare name.
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string RandomTag() {
    std::array<unsigned char, 6> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowLastError(".");
        }
        got += static_cast<std::size_t>(n);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string tag;
    for (const unsigned char byte : bytes) {
        tag += digits[byte >> 4];
        tag += digits[byte & 0xF];
    }
    return tag;
}

// A temporary file removed when its owner goes without handing it over.
class TemporaryFile final {
public:
    explicit TemporaryFile(const std::string& beside) {
        // Hidden and ending in neither .hpt nor .jpg: no listing shows it.
        const std::string folder = FolderOf(beside);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string path = folder + ".tavrel-thumbnail-" + RandomTag() + ".part";
            // O_EXCL with O_NOFOLLOW: never a file or link someone else put there.
            const int fd =
                ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) {
                file_.emplace(fd, path);
                path_ = path;
                return;
            }
            if (errno != EEXIST && errno != EINTR)
                ThrowLastError(beside);
        }
        throw InOutErrorFromErrno(EEXIST, beside);
    }
    ~TemporaryFile() {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    FileHandle& File() { return *file_; }
    const std::string& Path() const { return path_; }
    // The name is someone else's now.
    void Release() { path_.clear(); }

private:
    std::string path_;
    std::optional<FileHandle> file_;
};

void SyncFolder(const std::string& path) {
    // Best effort: the file is in place already; some file systems cannot sync a folder.
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Puts `bytes` in place under `path` whole, or not at all: written to a temporary file
// beside it, synced, then renamed. Without `replace` an existing name is left alone and
// false returned. Throws EInOutError; no temporary file is left behind.
bool PutFileInPlace(const std::string& path, const std::vector<std::uint8_t>& bytes, bool replace) {
    TemporaryFile temporary(path);
    temporary.File().WriteAll(bytes.data(), bytes.size());
    temporary.File().Sync();
    temporary.File().Close();
    if (replace) {
        if (::rename(temporary.Path().c_str(), path.c_str()) != 0)
            ThrowLastError(path);
    } else if (::renameat2(AT_FDCWD, temporary.Path().c_str(), AT_FDCWD, path.c_str(),
                           RENAME_NOREPLACE) != 0) {
        int err = errno;
        // File systems without the flag: a hard link fails the same way on an existing name.
        if (err == EINVAL || err == ENOSYS) {
            if (::link(temporary.Path().c_str(), path.c_str()) == 0) {
                SyncFolder(path);
                return true;
            }
            err = errno;
        }
        if (err == EEXIST)
            return false;
        throw InOutErrorFromErrno(err, path);
    }
    temporary.Release();
    SyncFolder(path);
    return true;
}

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
        if (!PutFileInPlace(path, jpeg, options.replace)) {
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
