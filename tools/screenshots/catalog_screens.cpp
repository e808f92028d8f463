/*
 * Builds a temporary copy of the sample tests and a program folder, starts the server's main
 * window on them, and saves PNG grabs of the catalog, the question editor, the marks scale and the
 * multi-test window. Each picture goes through shoot, which shows the widget, pumps events for a
 * moment so layout and painting finish, then grabs it; only files that saved are added to the
 * returned list. The list comes back empty when the temporary folder, the copy or the window start
 * fails. A later step whose data is absent, such as a kind with no question or no question with a
 * picture, produces no file.
 */
#include "catalog_screens.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

// Included by path: the station's windows have files of the same names.
#include "../../server/ui/file_dialogs.h"
#include "../../server/ui/main_form.h"
#include "../../server/ui/multi_form.h"
#include "../../server/ui/qedit_form.h"
#include "../../server/ui/question_list_view.h"
#include "../../server/ui/scale_form.h"
#include "../../server/ui/server_dialogs.h"
#include "cp1251.h"
#include "file_util.h"
#include "messages.h"
#include "random_source.h"
#include "test_dir.h"

namespace quizora::shots {

namespace {

// Offscreen windows need their resize and paint events handled before a grab, so this pumps events
// for the given time, sleeping 5 ms between passes.
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

bool shoot(QWidget& w, const QString& file, QStringList& written) {
    w.show();
    settle(150);
    const bool ok = w.grab().save(file);
    if (ok) written << file;
    return ok;
}

// The first question of a kind among the sample tests, with its folder.
bool findKind(const std::string& root, int kind, TQuest& quest, std::string& dir) {
    // Tests that fail to load are skipped silently, and the first match in listTests order wins.
    SilentMessages quiet;
    for (const TestEntry& entry : listTests(root)) {
        const std::string d = root + folderOfEntry(entry.text, nullptr) + "/";
        const auto questions = loadQuestions(d, quiet);
        if (!questions) continue;
        for (const TQuest& q : *questions) {
            if (q.Kind != kind) continue;
            quest = q;
            dir = d;
            return true;
        }
    }
    return false;
}

}  // namespace

QStringList renderCatalogScreens(const QString& outDir, const QString& sampleTests) {
    QStringList written;
    QTemporaryDir temp;
    if (!temp.isValid()) return written;
    // base ends in a slash, so tests, prog and run are subfolders of it; the whole temporary
    // folder goes when temp leaves scope.
    const std::string base = withSlash(temp.path().toStdString());
    const std::string root = base + "tests/";
    const std::string program = base + "prog/";
    std::filesystem::create_directories(program);
    std::error_code ec;
    // Errors come back through ec instead of being thrown, and any copy error stops the function
    // before a window is built.
    std::filesystem::copy(sampleTests.toStdString(), root, std::filesystem::copy_options::recursive,
                          ec);
    if (ec) return written;
    // The settings file points TestDir at the copied root and is written into the program folder
    // that the options name.
    writeFileAtomic(program + "quizsrv.ini", "[General]\r\nTestDir=" + root + "\r\n");

    RecordingMessages messages;
    srv::ScriptedFileDialogs files;
    // A fixed seed, so random choices come out the same on each render.
    StdRandom random(5);
    srv::MainFormOptions options;
    options.folders = srv::ProgramFolders{program, program, program, "", true};
    options.runtimeDir = base + "run/";
    options.messages = &messages;
    options.files = &files;
    options.random = &random;
    // Closing the form at the end must leave the application running.
    options.quitOnClose = false;
    options.version = "0.1.0";
    auto form = std::make_unique<srv::TMainForm>(options);
    if (!form->start()) return written;

    // The catalog with the geography test open and two questions selected.
    srv::Catalog& catalog = form->console().catalog();
    // Every test whose entry text contains geografiya is opened in turn; with several matches, the
    // last one stays open.
    for (int i = 0; i < static_cast<int>(catalog.tests().size()); ++i)
        if (catalog.tests()[static_cast<std::size_t>(i)].text.find("geografiya") !=
            std::string::npos)
            catalog.openTest(i);
    form->resize(820, 680);
    form->show();
    settle(100);
    // Opening a test through the controller: the window redraws as after a click.
    auto* tests = form->findChild<QComboBox*>(QStringLiteral("TestsCB"));
    // Emitting activated with the open index makes the window update as it would after a user's
    // pick.
    if (tests) emit tests->activated(catalog.openIndex());
    if (auto* list = form->questionList()) {
        // Row 1 is pressed with default flags and row 2 with the first flag set; per the section
        // comment, this leaves two questions selected.
        emit list->rowPressed(1, {});
        emit list->rowPressed(2, {true, false, false});
    }
    shoot(*form, outDir + "/catalog-main.png", written);

    // The editor on one question of each kind.
    srv::TQEditForm& editor = form->dialogs().editorWindow();
    // Kinds 0 to 5 each get one picture, unless no sample question has that kind.
    for (int kind = 0; kind <= 5; ++kind) {
        TQuest quest;
        std::string dir;
        if (!findKind(root, kind, quest, dir)) continue;
        editor.resize(860, 600);
        editor.load(quest, dir);
        shoot(editor, outDir + QStringLiteral("/catalog-editor-kind%1.png").arg(kind), written);
        editor.hide();
    }

    // A question with its picture, and the same question in the preview.
    {
        SilentMessages quiet;
        for (const TestEntry& entry : listTests(root)) {
            const std::string d = root + folderOfEntry(entry.text, nullptr) + "/";
            const auto questions = loadQuestions(d, quiet);
            if (!questions) continue;
            // Takes the first question with a picture, in listTests order; after one test yields
            // it, the loop stops.
            const auto withPicture =
                std::find_if(questions->begin(), questions->end(),
                             [](const TQuest& q) { return !q.Picture.empty(); });
            if (withPicture == questions->end()) continue;
            editor.load(*withPicture, d);
            shoot(editor, outDir + "/catalog-editor-picture.png", written);
            // If RTFBtn isn't found, the preview picture repeats the plain editor.
            if (auto* rtf = editor.findChild<QToolButton*>(QStringLiteral("RTFBtn"))) rtf->click();
            shoot(editor, outDir + "/catalog-editor-preview.png", written);
            editor.hide();
            break;
        }
    }

    // The marks scale with a special scale being edited.
    {
        srv::TScaleForm scale(form->console().settings().marks, messages, form.get());
        // Each edit is skipped when its widget isn't found: the checkbox is clicked, then row 0,
        // column 1 of the grid is set to 90.
        if (auto* standard = scale.findChild<QCheckBox*>(QStringLiteral("StandardCB")))
            standard->click();
        if (auto* grid = scale.findChild<QTableWidget*>(QStringLiteral("ScaleSG")))
            if (auto* item = grid->item(0, 1)) item->setText(QStringLiteral("90"));
        shoot(scale, outDir + "/catalog-scale.png", written);
        scale.hide();
    }

    // The multi-test over the sample root: one question from each test.
    {
        srv::MultiTest& multi = form->console().multiTest();
        // The multi-test is opened on the copied root, shown through the bound window, and
        // forgotten within this block.
        multi.open(root);
        multi.grid().setBox(srv::GridBox::OnePerTest);
        srv::TMultiForm& window = form->dialogs().multiWindow();
        window.bind(multi);
        shoot(window, outDir + "/catalog-multitest.png", written);
        window.hide();
        multi.forget();
    }
    // With quitOnClose off, this closes the window without ending the application.
    form->close();
    return written;
}

}  // namespace quizora::shots
