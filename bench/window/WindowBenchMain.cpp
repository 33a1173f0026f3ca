// The window benchmarks need a QApplication; it runs on the offscreen platform so no
// display is needed. The inspector's report cache on disk is the run's own.
#include "tests/support/CacheHome.h"

#include <QApplication>
#include <QByteArray>

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// The offscreen platform says for every shown window that it cannot pass size hints on;
// that line would only break up the results.
void QuietMessages(QtMsgType /*type*/, const QMessageLogContext& /*context*/,
                   const QString& message) {
    if (!message.contains(QStringLiteral("propagateSizeHints")))
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char* argv[]) {
    const tavrel::test::CacheHome cacheHome;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
