// quizora-screenshots: renders the programs' windows with the sample tests
// to PNG files, offscreen.
//
//   quizora-screenshots OUTPUT_FOLDER [SAMPLE_TESTS_ROOT]

#include <QApplication>
#include <QStringList>
#include <cstdio>

#include "catalog_screens.h"
#include "run_screens.h"
#include "station_screens.h"

int main(int argc, char** argv) {
    // Set before QApplication is built, so the offscreen platform is used and no display is
    // needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: quizora-screenshots OUTPUT_FOLDER [SAMPLE_TESTS_ROOT]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // With no second argument, the samples come from the source tree through QUIZORA_SOURCE_DIR.
    const QString samples = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                     : QStringLiteral(QUIZORA_SOURCE_DIR "/resources/sample-tests");
    // Each renderer returns only the files it saved, and the lists are joined in this order.
    QStringList written = quizora::shots::renderStationScreens(out, samples);
    written += quizora::shots::renderRunScreens(out, samples);
    written += quizora::shots::renderCatalogScreens(out, samples);
    for (const QString& file : written) std::printf("%s\n", file.toUtf8().constData());
    std::printf("%lld pictures\n", static_cast<long long>(written.size()));
    // Exit 1 means no picture was saved at all.
    return written.isEmpty() ? 1 : 0;
}
