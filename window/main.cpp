#include "window/MainForm.h"
#include "window/StartUp.h"

#include "toolkit/ToolTipStyle.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char* argv[]) try {
    QApplication app(argc, argv);
    QApplication::setStyle(new tavrel::ToolTipStyle); // the application owns its style
    const std::unique_ptr<tavrel::TMainForm> mainForm = tavrel::StartProgram();
    if (!mainForm)
        return EXIT_FAILURE; // the error box has said why
    return QApplication::exec();
} catch (...) {
    // The start and every handler are guarded; should the application itself fail, end
    // with a failure status rather than abort.
    return EXIT_FAILURE;
}
