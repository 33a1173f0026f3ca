// The inspector's quick-look: asked for, drawn ahead, shown.
#include "window/inspector/SegmentInspector.h"

#include "window/inspector/InspectorText.h"
#include "window/inspector/PicturesAhead.h"
#include "window/MainForm.h"

#include "toolkit/FileListBox.h"

#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>

namespace tavrel {

namespace {

// "8th", "22nd", "32nd", "12th".
QString Ordinal(int number) {
    const int tens = number % 100;
    const int units = number % 10;
    const char* suffix = "th";
    if (tens < 11 || tens > 13)
        suffix = units == 1 ? "st" : units == 2 ? "nd" : units == 3 ? "rd" : "th";
    return QString::number(number) + QLatin1String(suffix);
}

} // namespace

void TSegmentInspector::ChannelChange() {
    AskPicture();
    DrawAhead();
}

void TSegmentInspector::DrawAhead() {
    // Once the whole table is read, so that drawing ahead never holds up a row.
    if (isVisible() && ListingCurrent() && table_.Unread() == 0)
        queue_.DrawAhead(inspector::PicturesAhead(table_.Rows(), form_.File001->CurrentRow()),
                         ChannelNumber());
}

void TSegmentInspector::AskPicture() {
    const int current = form_.File001->CurrentRow();
    if (form_.File001->FileName().empty() || current < 0 || current >= table_.rowCount() ||
        !ListingCurrent()) {
        picturePath_.clear();
        ClearPicture();
        inspector::SetTextColor(*QuickLookLine, palette().color(QPalette::WindowText));
        QuickLookLine->setText(
            QStringLiteral("Click a segment in the main window to see its quick-look"));
        return;
    }
    const auto& row = table_.Rows()[static_cast<std::size_t>(current)];
    const int channel = ChannelNumber();
    if (row.path != picturePath_ || channel != pictureChannel_) {
        picturePath_ = row.path;
        pictureChannel_ = channel;
        // A picture drawn before shows at once; the file is checked for changes behind it.
        if (const auto known = queue_.KnownPicture(row.path, channel)) {
            ShowPicture(*known);
        } else {
            inspector::SetTextColor(*QuickLookLine, palette().color(QPalette::WindowText));
            QuickLookLine->setText(inspector::Decoded(row.name) + QStringLiteral(", channel ") +
                                   QString::number(channel) + QStringLiteral(": drawing..."));
        }
    }
    // Asked again even for the picture shown: a file that changed is drawn again.
    queue_.RequestPicture(row.path, channel);
}

void TSegmentInspector::ShowPicture(const inspector::PictureResult& result) {
    if (result.path != picturePath_ || result.channel != pictureChannel_ || !isVisible())
        return;
    const int row = table_.RowOf(result.path);
    const QString name = row >= 0
                             ? inspector::Decoded(table_.Rows()[static_cast<std::size_t>(row)].name)
                             : QString();
    const QString caption = name + QStringLiteral(", channel ") + QString::number(result.channel);
    const QImage& image = result.picture.image;
    if (image.isNull()) {
        ClearPicture();
        inspector::SetTextColor(*QuickLookLine, inspector::ProblemColor);
        QuickLookLine->setText(caption + QStringLiteral(": ") +
                               (result.error.empty() ? QStringLiteral("no picture")
                                                     : inspector::Decoded(result.error)));
        return;
    }
    // The same picture again (the file was checked and had not changed) is not drawn again.
    if (image.cacheKey() != shownImage_) {
        shownImage_ = image.cacheKey();
        // Another segment starts from its top; another channel keeps the place looked at.
        if (result.path != shownPath_)
            QuickLookArea->verticalScrollBar()->setValue(0);
        shownPath_ = result.path;
        QuickLook->setPixmap(QPixmap::fromImage(image));
        QuickLook->resize(image.size());
        QuickLook->setAccessibleName(QStringLiteral("Quick-look of ") + caption);
    }
    inspector::SetTextColor(*QuickLookLine, palette().color(QPalette::WindowText));
    QString lines =
        caption + QStringLiteral(", ") + QString::number(image.height()) + QStringLiteral(" lines");
    // A file longer than a pass is thinned: say how much.
    if (result.picture.recordsPerLine > 4)
        lines += QStringLiteral(" (every ") + Ordinal(result.picture.recordsPerLine) +
                 QStringLiteral(" record)");
    if (result.picture.markedLines > 0)
        lines += QStringLiteral(", ") + QString::number(result.picture.markedLines) +
                 QStringLiteral(" marked in red (out of sync or bad time code)");
    QuickLookLine->setText(lines);
}

void TSegmentInspector::ClearPicture() {
    if (shownImage_ == 0)
        return;
    shownImage_ = 0;
    QuickLook->clear();
    QuickLook->resize(0, 0);
    QuickLook->setAccessibleName(QStringLiteral("No quick-look"));
}

} // namespace tavrel
