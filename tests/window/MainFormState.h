#pragma once

#include "window/MainForm.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <utility>

namespace tavrel::test {

// The main window's own state, which only its handlers change in the program. A test sets
// it up here to reach a case without walking the whole way there.
struct MainFormState final {
    static FolderState& Folders(TMainForm& form) { return form.folders_; }

    static void SetTexts(TMainForm& form, QString title, QString version, QString date) {
        form.programTitle_ = std::move(title);
        form.versionText_ = std::move(version);
        form.dateText_ = std::move(date);
    }

    // Stands in for the desktop's viewer, so a test starts none.
    static void SetHelpOpener(TMainForm& form, std::function<void(const QUrl&)> open) {
        form.openHelpFile_ = std::move(open);
    }

    // An inspector made by the test (with its own reader) in place of the one the Segments
    // menu would make; the window owns it from here on.
    static void SetInspector(TMainForm& form, TSegmentInspector* inspector) {
        form.inspector_ = inspector;
    }
};

} // namespace tavrel::test
