#include "toolkit/CaseFolding.h"

#include <QByteArray>
#include <QFile>

#include <optional>

namespace tavrel {

namespace {

// The name as text, when the text gives back exactly these bytes.
std::optional<QString> ExactText(const std::string& name) {
    const QByteArray bytes = QByteArray::fromStdString(name);
    QString text = QFile::decodeName(bytes);
    if (QFile::encodeName(text) != bytes)
        return std::nullopt;
    return text;
}

} // namespace

int CompareIgnoringCase(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive);
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    const std::optional<QString> textA = ExactText(a);
    const std::optional<QString> textB = ExactText(b);
    return textA && textB && CompareIgnoringCase(*textA, *textB) == 0;
}

} // namespace tavrel
