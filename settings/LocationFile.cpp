#include "runtime/FileHandle.h"
#include "runtime/InOutError.h"
#include "settings/AtomicFile.h"
#include "settings/FolderState.h"
#include "settings/LocationReader.h"

#include <fcntl.h>

namespace tavrel {

void LoadLocations(FolderState& folders) {
    const std::string path = LocationFilePath(folders);
    // Only a plain file is read: a named pipe would hold the start-up until a writer
    // came (opening it without blocking avoids that wait), and a device may never end.
    FileHandle file = FileHandle::Open(path, O_RDONLY | O_NONBLOCK);
    if (!file.IsRegularFile())
        throw EInOutError(ErrorAccessDenied);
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
