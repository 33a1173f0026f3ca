#include "window/AccessibleNames.h"

#include "frames/ThumbnailPath.h"
#include "window/about/ProgDetails.h"
#include "window/MainForm.h"

#include "toolkit/DirectoryListBox.h"
#include "toolkit/DriveComboBox.h"
#include "toolkit/FileListBox.h"
#include "toolkit/Guard.h"
#include "toolkit/Image.h"
#include "toolkit/Panel.h"
#include "toolkit/ProgressBar.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>

namespace tavrel {

namespace {

constexpr const char* EmptyNameProperty = "tavrelEmptyName";

// A label whose name is its text, or its stand-in name while the text is empty.
class StatusLabelAccessible final : public QAccessibleWidget {
public:
    explicit StatusLabelAccessible(QLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        const QString shown = static_cast<const QLabel*>(widget())->text();
        return shown.isEmpty() ? widget()->property(EmptyNameProperty).toString() : shown;
    }
};

// On Linux Qt names a combo box after its current entry (and announces a new entry as a
// change of name), leaving the rest to a label beside it. The drive selector has no label, so
// its name says what it is, then the drive it shows. Like Qt's own combo box, it offers its
// entries (the list it opens) and the action that opens them.
class NamedComboAccessible final : public QAccessibleWidget {
public:
    explicit NamedComboAccessible(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        const QString current = Combo()->currentText();
        if (kind == QAccessible::Value)
            return current;
        const QString text = QAccessibleWidget::text(kind);
        if (kind != QAccessible::Name || current.isEmpty())
            return text;
        return text + QStringLiteral(": ") + current;
    }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(Combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == Combo()->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    QString localizedActionDescription(const QString& action) const override {
        return actionNames().contains(action) ? QStringLiteral("Open the list of drives")
                                              : QString();
    }
    void doAction(const QString& action) override {
        if (!actionNames().contains(action))
            return;
        if (Combo()->view()->isVisible())
            Combo()->hidePopup();
        else
            Combo()->showPopup();
    }
    QStringList keyBindingsForAction(const QString& /*action*/) const override { return {}; }

private:
    QComboBox* Combo() const { return static_cast<QComboBox*>(object()); }
};

// Pictures are graphics to assistive technology, not empty panes.
QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("tavrel::Image") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    if (className == QLatin1String("tavrel::DriveComboBox") && object->isWidgetType())
        return new NamedComboAccessible(static_cast<QComboBox*>(object));
    if (className == QLatin1String("QLabel") && object->property(EmptyNameProperty).isValid())
        return new StatusLabelAccessible(static_cast<QLabel*>(object));
    return nullptr;
}

void InstallFactory() {
    // Once for the process, however many windows ask.
    QAccessible::removeFactory(AccessibleFactory);
    QAccessible::installFactory(AccessibleFactory);
}

// Qt may have made an object's interface while building it, before the factory was there;
// the next reader then gets one from the factory.
void ForgetInterface(QObject& object) {
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&object))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void Describe(QWidget& widget, const QString& name, const QString& description = QString()) {
    widget.setAccessibleName(name);
    widget.setAccessibleDescription(description);
}

void DescribeProgress(ProgressBar& bar, int value) {
    bar.setAccessibleDescription(QString::number(value) + QStringLiteral(" % copied"));
}

} // namespace

void NameThumbnail(TMainForm& form) {
    const std::string segment = form.File001->FileName();
    const bool shown = !segment.empty() && !FindThumbnail(segment).empty();
    if (!shown) {
        form.Thumbnail->setAccessibleName(QStringLiteral("No thumbnail"));
        return;
    }
    const std::string name = segment.substr(segment.find_last_of('/') + 1);
    form.Thumbnail->setAccessibleName(QStringLiteral("Thumbnail of ") +
                                      QFile::decodeName(name.c_str()));
}

void SetStatusLabelName(QLabel& label, const char* emptyName) {
    InstallFactory();
    label.setProperty(EmptyNameProperty, QString::fromLatin1(emptyName));
    ForgetInterface(label);
}

void MakeAccessible(TMainForm& form) {
    InstallFactory();
    Describe(*form.Panel1, QStringLiteral("Folders and segments"));
    Describe(*form.Drive001, QStringLiteral("Drive"),
             QStringLiteral("The drive whose folders the folder list shows"));
    Describe(*form.Dir001, QStringLiteral("Folders"),
             QStringLiteral("Double-click or press Enter to select a folder"));
    Describe(*form.File001, QStringLiteral("HRPT files"),
             QStringLiteral("Select an HRPT file for decoding; select two to six in a row "
                            "with Shift and the arrow keys, then press Join"));
    SetStatusLabelName(*form.fselect, "Files selected");
    form.fselect->setAccessibleDescription(QStringLiteral("How many files the join counted"));
    Describe(*form.SaveFolder, QStringLiteral("Confirm Save Folder"),
             QStringLiteral("Make the 'Combined' folder in the folder shown"));
    Describe(*form.templist, QStringLiteral("Files to join"));
    Describe(*form.Panel2, QStringLiteral("Satellite picture"));
    Describe(*form.Image1, QStringLiteral("A weather satellite above the Earth"));
    Describe(*form.Panel3, QStringLiteral("Thumbnail"));
    Describe(*form.Thumbnail, QStringLiteral("No thumbnail"),
             QStringLiteral("The thumbnail of the selected HRPT file"));
    Describe(*form.nopic, QStringLiteral("No Thumbnail Available"));
    Describe(*form.Panel4, QStringLiteral("Joining"));
    SetStatusLabelName(*form.done, "No file saved yet");
    form.done->setAccessibleDescription(QStringLiteral("The file the last join saved"));
    Describe(*form.JoinUp, QStringLiteral("Join"),
             QStringLiteral("Join the selected files into one combined file"));
    for (QWidget* made : {static_cast<QWidget*>(form.Drive001), static_cast<QWidget*>(form.Image1),
                          static_cast<QWidget*>(form.Thumbnail), static_cast<QWidget*>(form.nopic)})
        ForgetInterface(*made);
    Describe(*form.ProgressBar1, QStringLiteral("Join progress"));
    DescribeProgress(*form.ProgressBar1, form.ProgressBar1->value());

    QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged, form.ProgressBar1,
                     [bar = form.ProgressBar1](int value) {
                         Guarded([bar, value] { DescribeProgress(*bar, value); });
                     });

    // F10 opens the first menu, as on other desktops; Alt and the menus' letters follow
    // the style.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), &form);
    QObject::connect(menuKey, &QShortcut::activated, &form, [&form] {
        Guarded([&form] { form.menuBar()->setActiveAction(form.FileMenu->menuAction()); });
    });
}

void MakeAccessible(TProgDetails& box) {
    InstallFactory();
    box.setAccessibleName(QStringLiteral("About"));
    Describe(*box.Panel1, QStringLiteral("About"));
    Describe(*box.Image1, QStringLiteral("The program's icon: a satellite above the Earth"));
    // progname, Version, Date, Label3 and Label4 are read as the texts they show.
    Describe(*box.Button1, QStringLiteral("Close"), QStringLiteral("Close the About box"));
}

} // namespace tavrel
