#include "window/about/ProgDetails.h"
#include "window/MainForm.h"

#include "toolkit/Guard.h"
#include "toolkit/ToolTipStyle.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setStyle(new tavrel::ToolTipStyle); // the application owns its style
    tavrel::TMainForm mainForm;
    tavrel::Guarded([&] { mainForm.FormCreate(); });
    // The about box copies the main window's texts, so it comes second; the main window
    // owns it.
    mainForm.ProgDetails = new tavrel::TProgDetails(mainForm);
    mainForm.show();
    return QApplication::exec();
}
