#pragma once
// The teacher's program in a temporary folder: the sample tests copied as a
// tests root, the program's folder with its quizsrv.ini, a private folder
// for the copies' locks, and the catalog window with every box recorded
// and every file dialog answered from a script. Dialogs the window opens
// modally are acted on from inside their own event loop (onDialog).

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../temp_dir.h"
#include "cp1251.h"
#include "file_dialogs.h"
#include "file_util.h"
#include "gui_test.h"
#include "main_form.h"
#include "messages.h"
#include "question_list_view.h"
#include "random_source.h"
#include "server_dialogs.h"
#include "test_dir.h"

namespace quizora::testing {

inline std::string cp(const char* utf8) {
    return utf8ToCp1251(utf8);
}

// Types text as a user would, character by character (QTest's keyClicks
// only knows Latin-1).
inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// The centre of a row of a list view, for mouse clicks.
inline QPoint rowCentre(QListView* view, int row) {
    return view->visualRect(view->model()->index(row, 0)).center();
}

class CatalogFixture {
public:
    explicit CatalogFixture(bool samples = true) {
        root = m_dir.path() + "tests/";
        program = m_dir.path() + "prog/";
        runtime = m_dir.path() + "run/";
        std::filesystem::create_directories(root);
        std::filesystem::create_directories(program);
        if (samples)
            std::filesystem::copy(std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests", root,
                                  std::filesystem::copy_options::recursive);
        writeIni("[General]\r\nTestDir=" + root + "\r\n");
    }
    ~CatalogFixture() { closeAll(); }

    TempDir& dir() { return m_dir; }
    void writeIni(const std::string& text) const { writeFileAtomic(program + "quizsrv.ini", text); }
    std::string ini() const { return readFile(program + "quizsrv.ini").value_or(""); }

    srv::MainFormOptions options() {
        srv::MainFormOptions o;
        o.folders = srv::ProgramFolders{program, program, program, "", true};
        o.runtimeDir = runtime;
        o.messages = &messages;
        o.files = &files;
        o.random = &random;
        o.quitOnClose = false;
        o.version = "9.9";
        return o;
    }

    // A catalog window started and shown; null (and a failed test) when
    // the start-up refused.
    srv::TMainForm* open() {
        auto form = std::make_unique<srv::TMainForm>(options());
        if (!form->start()) {
            ADD_FAILURE() << "the program did not start";
            return nullptr;
        }
        showAndWait(*form);
        activate(form.get());
        m_forms.push_back(std::move(form));
        return m_forms.back().get();
    }

    void closeAll() {
        for (auto it = m_forms.rbegin(); it != m_forms.rend(); ++it) (*it)->close();
        m_forms.clear();
    }

    // Acts on the next dialog the window shows, inside its event loop; the
    // action must close it. A dialog of another type fails the test and is
    // closed.
    template <typename T>
    void onDialog(srv::TMainForm* form, std::function<void(T*)> act) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&form->dialogs(), &srv::ServerDialogs::dialogShown, form,
                                       [connection, act](QWidget* shown) {
                                           QObject::disconnect(*connection);
                                           if (auto* dialog = qobject_cast<T*>(shown)) {
                                               activate(dialog);
                                               act(dialog);
                                               return;
                                           }
                                           ADD_FAILURE() << "another dialog came up: "
                                                         << shown->objectName().toStdString();
                                           shown->close();
                                       });
    }

    // Every dialog the window shows until `count` have been seen.
    template <typename T>
    void onDialogs(srv::TMainForm* form, int count, std::function<void(T*)> act) {
        auto left = std::make_shared<int>(count);
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&form->dialogs(), &srv::ServerDialogs::dialogShown, form,
                                       [connection, left, act](QWidget* shown) {
                                           if (--*left <= 0) QObject::disconnect(*connection);
                                           if (auto* d = qobject_cast<T*>(shown)) {
                                               activate(d);
                                               act(d);
                                           } else
                                               shown->close();
                                       });
    }

    // Keyboard focus moves only inside the active window.
    static void activate(QWidget* window) {
        window->activateWindow();
        // The offscreen platform makes the window active without telling the
        // widgets; they are told here.
        if (QTest::qWaitForWindowActive(window) && !window->isActiveWindow())
            QApplication::setActiveWindow(window);
        if (!window->isActiveWindow()) ADD_FAILURE() << "the window is not active";
    }

    // The questions of a test as saved.
    std::vector<TQuest> saved(const std::string& testDir) {
        SilentMessages quiet;
        return loadQuestions(testDir, quiet).value_or(std::vector<TQuest>{});
    }

    RecordingMessages messages;
    srv::ScriptedFileDialogs files;
    StdRandom random{7};
    std::string root;
    std::string program;
    std::string runtime;

private:
    TempDir m_dir;
    std::vector<std::unique_ptr<srv::TMainForm>> m_forms;
};

}  // namespace quizora::testing
