#include "window/CombinedFolder.h"

#include "runtime/FileSystem.h"

namespace tavrel {

std::string ConfirmCombinedFolder(FolderState& folders) {
    const std::string combined = JoinPath(folders.CombinedFolder, CombinedFolderName);
    if (DirectoryExists(combined)) {
        folders.BrowseTarget = 0;
        folders.CombinedFolder = combined;
        return "Folder already exists";
    }
    // Created before anything changes, so a refused creation leaves the mode as it was
    // and the user can browse elsewhere and confirm again.
    CreateDir(combined);
    folders.BrowseTarget = 0;
    folders.CombinedFolder = combined;
    SaveLocations(folders);
    return "Joined files will be saved in " + folders.CombinedFolder;
}

std::string ReviewText(const FolderState& folders) {
    return "HPT files will be read from\n" + folders.DataFolder +
           "\n\nJoined segments will be saved in\n" + folders.CombinedFolder;
}

} // namespace tavrel
