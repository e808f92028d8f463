// quizsrv, the teacher's server: the catalog window over the main-window
// controller. Several copies may run on one computer, each with its own
// instance number and its own runs; the first serves the others' stations
// over TCP.

#include <QApplication>
#include <QPushButton>

#include "main_form.h"
#include "platform/runtime_dir.h"
#include "qt_translations.h"
#include "screen_fit.h"
#include "server_art.h"
#include "settings/settings_paths.h"
#include "smoke_exit.h"

using namespace quizora;
using namespace quizora::srv;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    nameServerProgram();
    // Closing the window decides when the program ends (a first copy may
    // wait, hidden, for the others).
    QApplication::setQuitOnLastWindowClosed(false);
    installQtTranslations(app);
    installScreenFit(app);
    // The packaging check: QUIZORA_SMOKE_EXIT=1 closes the first window.
    installSmokeExit();

    MainFormOptions options;
    options.folders = decideProgramFolders(currentProgramFolderInputs());
    prepareProgramFolders(options.folders);
    options.runtimeDir = platform::defaultRuntimeDir();
    options.version = QUIZORA_VERSION;

    TMainForm form(std::move(options));
    // The desktop session ends: the window does what closing does, at once.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     [&form] { form.desktopEnding(); });
    if (!form.start()) return 1;
    form.show();
    return app.exec();
}
