#include "runtime/FileHandle.h"
#include "runtime/PlainFile.h"
#include "settings/AtomicFile.h"
#include "settings/FolderState.h"
#include "settings/LocationReader.h"

namespace tavrel {

void LoadLocations(FolderState& folders) {
    const std::string path = LocationFilePath(folders);
    // Only a plain file is read: a named pipe would hold the start-up until a writer
    // came, and a device may never end. Its lines have no length limit, so neither has it.
    FileHandle file = OpenPlainFile(path, AnySize);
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
