#pragma once

#include "settings/FolderState.h"

#include <string>

namespace tavrel {

inline constexpr const char* CombinedFolderName = "Combined";

// Leaves the combined-location mode: appends "/Combined" to CombinedFolder and creates it
// when missing, saving the folders after a creation. Returns the message to show. A
// failed creation throws EInOutError and leaves the folders as they were.
std::string ConfirmCombinedFolder(FolderState& folders);

// Both folders under their headings, for the review message.
std::string ReviewText(const FolderState& folders);

} // namespace tavrel
