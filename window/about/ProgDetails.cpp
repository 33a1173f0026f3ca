/*
 * Builds the about box, a fixed-size modeless dialog owned by the main window, with labels for the
 * program's name, version and date. The constructor places every component before FormCreate and
 * MakeAccessible run, so both of them find the labels already made. FormCreate copies the texts
 * and centres the box. Close only hides it, so the main window's About can show the same box
 * again.
 */
#include "window/about/ProgDetails.h"

#include "window/AccessibleNames.h"
#include "window/MainForm.h"

#include "toolkit/CenterOnScreen.h"
#include "toolkit/Fonts.h"
#include "toolkit/Label.h"
#include "toolkit/Panel.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace tavrel {

TProgDetails::TProgDetails(TMainForm& mainForm) : QDialog(&mainForm) {
    setWindowTitle(QStringLiteral("ProgDetails"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // Closing the about box never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setModal(false);
    setFont(WindowFont(QStringLiteral("MS Sans Serif"), 11));
    setFixedSize(ClientWidth, ClientHeight);

    Panel1 = new Panel(this);
    Panel1->setGeometry(7, 7, 282, 138);
    Version = MakeLabel(Panel1, {80, 44, 193, 17}, QString());
    progname = MakeLabel(Panel1, {80, 8, 193, 33}, QString());
    progname->setWordWrap(true);
    QFont titleFont = WindowFont(QStringLiteral("MS Sans Serif"), 13);
    titleFont.setBold(true);
    progname->setFont(titleFont);
    Image1 = new QLabel(Panel1);
    Image1->setGeometry(7, 7, 64, 64);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap(QStringLiteral(":/icon.png")));
    Label3 =
        MakeLabel(Panel1, {7, 91, 266, 13}, QStringLiteral("Written for HRPT station operators"));
    Label4 =
        MakeLabel(Panel1, {4, 110, 269, 14}, QStringLiteral("Email: tavrel-support@example.org"));
    QFont contactFont = WindowFont(QStringLiteral("Arial"), 12);
    contactFont.setItalic(true);
    Label4->setFont(contactFont);
    QPalette navy = Label4->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    Label4->setPalette(navy);
    Date = MakeLabel(Panel1, {80, 64, 193, 14}, QString());
    Button1 = new QPushButton(QStringLiteral("&Close"), this);
    Button1->setGeometry(128, 150, 40, 20);
    // Not auto-default, so Enter does not press Close just because the button has focus.
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    FormCreate(mainForm);
    MakeAccessible(*this);
}

void TProgDetails::FormCreate(const TMainForm& mainForm) {
    // The main window's texts stay empty QStrings until its own FormCreate runs. A box built
    // before that would show blank labels.
    progname->setText(mainForm.ProgramTitle());
    Version->setText(mainForm.VersionText());
    Date->setText(mainForm.DateText());
    CenterOnScreen(*this);
}

void TProgDetails::Button1Click() {
    hide();
}

} // namespace tavrel
