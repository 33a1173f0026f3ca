#include "runtime/InOutError.h"
#include "settings/AtomicFile.h"
#include "settings/FileHandle.h"
#include "settings/FolderState.h"
#include "settings/LocationReader.h"

#include <cerrno>
#include <fcntl.h>

namespace tavrel {

namespace {

FileHandle OpenForReading(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        ThrowLastError(path);
    return FileHandle(fd, path);
}

} // namespace

void LoadLocations(FolderState& folders) {
    const std::string path = LocationFilePath(folders);
    FileHandle file = OpenForReading(path);
    LocationReader reader(
        [&file](char* buffer, std::size_t size) { return file.Read(buffer, size); });
    ReadLocations(reader, folders);
    file.Close();
}

void SaveLocations(const FolderState& folders) {
    ReplaceFileAtomically(LocationFilePath(folders),
                          folders.DataFolder + "\r\n" + folders.CombinedFolder + "\r\n");
}

} // namespace tavrel
