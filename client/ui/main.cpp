// quizcln, the pupil's station: one copy per computer, the registration
// window with the running tests, the test, the end window and, with Resume,
// the next registration.

#include <QApplication>

#include "flow/station_flow.h"
#include "log_tcp_form.h"
#include "qt_messages.h"
#include "qt_pacer.h"
#include "qt_translations.h"
#include "random_source.h"
#include "screen_fit.h"
#include "smoke_exit.h"
#include "startup/station_startup.h"
#include "station_art.h"
#include "station_ui.h"

using namespace quizora;
using namespace quizora::cln;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    nameStationProgram();
    QApplication::setQuitOnLastWindowClosed(false);
    installQtTranslations(app);
    installScreenFit(app);
    // The packaging check: QUIZORA_SMOKE_EXIT=1 closes the first window.
    installSmokeExit();

    QtMessages messages;
    QtPacer pacer;
    StdRandom random;
    StationStartup startup({}, messages);
    // The windows outlive the flow: its threads log into the log window.
    StationUi ui(messages);
    StationFlow flow(stationStart(startup, ui),
                     FlowServices{pacer, messages, random, &ui.logForm()}, ui);
    ui.attach(flow);
    // The desktop session ends: waits stop, windows close, nothing is asked.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, [&flow] { flow.quit(); });
    if (!flow.start()) return 1;
    return app.exec();
}
