#pragma once

#include <QString>

namespace tavrel {

// Names compared as users read them, without regard to letter case: case-folded over all
// of Unicode (Ä is ä), not over ASCII alone. The file list sorts by it; the thumbnail
// look-up matches names by the same folding (runtime/NameCase.h), which needs no Qt.
int CompareIgnoringCase(const QString& a, const QString& b);

} // namespace tavrel
