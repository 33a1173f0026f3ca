#include "settings/FolderState.h"

namespace tavrel {

FolderState StartFolders(const std::string& workingDirectory) {
    FolderState folders;
    folders.BrowseTarget = 0;
    folders.DataFolder = workingDirectory;
    folders.CombinedFolder = workingDirectory;
    // Always one more separator, so the root gives "//" and the file "//tavr.loc".
    folders.HomeFolder = workingDirectory + "/";
    return folders;
}

std::string LocationFilePath(const FolderState& folders) {
    return folders.HomeFolder + LocationFileName;
}

void ApplyFolderChange(FolderState& folders, const std::string& newFolder,
                       const std::function<void()>& showSaveFolder) {
    if (folders.BrowseTarget == 0) {
        folders.DataFolder = newFolder;
    } else if (folders.BrowseTarget == 1) {
        folders.CombinedFolder = newFolder;
        if (showSaveFolder)
            showSaveFolder();
    }
    // Written on every change, even when the value is the one already held.
    SaveLocations(folders);
}

} // namespace tavrel
