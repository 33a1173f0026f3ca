/*
 * Wraps Qt's case-insensitive comparison: negative, zero or positive, as strcmp returns.
 */
#include "toolkit/CaseFolding.h"

namespace tavrel {

int CompareIgnoringCase(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive);
}

} // namespace tavrel
