#pragma once

#include <functional>
#include <string>

namespace tavrel {

// The program's two working folders and where the location file lives.
struct FolderState {
    std::string DataFolder;
    std::string CombinedFolder;
    std::string HomeFolder; // start-up folder followed by the separator
    int BrowseTarget = 0;   // 0: a folder change sets DataFolder, 1: CombinedFolder
};

inline constexpr const char* LocationFileName = "tavr.loc";

// Start values from the start-up working directory.
FolderState StartFolders(const std::string& workingDirectory);

// HomeFolder + "tavr.loc".
std::string LocationFilePath(const FolderState& folders);

// Reads DataFolder (line 1), then CombinedFolder (line 2). Throws EInOutError.
void LoadLocations(FolderState& folders);

// Replaces the location file with the two folders. Throws EInOutError.
void SaveLocations(const FolderState& folders);

// The change rule: the browser now shows `newFolder`. Sets DataFolder or CombinedFolder
// by BrowseTarget (calling `showSaveFolder` in the combined-location mode), then saves.
void ApplyFolderChange(FolderState& folders, const std::string& newFolder,
                       const std::function<void()>& showSaveFolder);

} // namespace tavrel
