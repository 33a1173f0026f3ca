#include "runtime/InOutError.h"
#include "settings/AtomicFile.h"
#include "runtime/FileHandle.h"
#include "settings/FolderState.h"
#include "settings/LocationReader.h"

#include <fcntl.h>

namespace tavrel {

void LoadLocations(FolderState& folders) {
    const std::string path = LocationFilePath(folders);
    FileHandle file = FileHandle::Open(path, O_RDONLY);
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
