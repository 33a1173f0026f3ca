#pragma once

#include <QString>

#include <string>

namespace tavrel {

// Names compared as users read them, without regard to letter case: decoded from the file
// system's encoding and case-folded over all of Unicode (Ä is ä), not over ASCII alone.
// The file list sorts by it and the thumbnail look-up matches by it.
int CompareIgnoringCase(const QString& a, const QString& b);

// Byte names that CompareIgnoringCase finds equal. A name that does not decode exactly
// (bytes that are no valid text in the encoding) matches only itself, since two such
// names can decode to the same text.
bool SameNameIgnoringCase(const std::string& a, const std::string& b);

} // namespace tavrel
