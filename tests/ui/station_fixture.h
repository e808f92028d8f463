#pragma once
// A pupil's station with its real windows over a test server: the station
// program's flow and windows as main() builds them, with message boxes
// answered from a script, a pacer whose clock a test can move on, the
// settings file in a temporary folder and the exchange folder beside it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../temp_dir.h"
#include "cp1251.h"
#include "file_util.h"
#include "flow/station_flow.h"
#include "gui_test.h"
#include "info_form.h"
#include "log_tcp_form.h"
#include "main_form.h"
#include "messages.h"
#include "qt_pacer.h"
#include "qt_text.h"
#include "quest.h"
#include "random_source.h"
#include "rich_text_view.h"
#include "start_form.h"
#include "startup/station_settings.h"
#include "station_ui.h"
#include "test_dir.h"
#include "test_server.h"

namespace quizora::testing {

// The window thread's waits, on a clock that a test may move on.
class SkipPacer : public Pacer {
public:
    Millis now() override { return m_inner.now() + m_skipped; }
    void pause(Millis d) override { m_inner.pause(d); }
    bool closing() override { return m_inner.closing(); }
    void skip(Millis d) { m_skipped += d; }

private:
    QtPacer m_inner;
    Millis m_skipped{0};
};

// Typing that also knows letters beyond ASCII (QTest::keyClicks does not).
inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

inline std::string cp(const char* utf8) {
    return utf8ToCp1251(utf8);
}

inline TQuest question(const char* text, int kind, std::vector<std::pair<const char*, int>> answers,
                       const char* picture = "") {
    TQuest q;
    q.Text = cp(text);
    q.Picture = picture;
    q.Kind = static_cast<std::uint8_t>(kind);
    q.Count = static_cast<std::int32_t>(answers.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        q.Answer[i] = cp(answers[i].first);
        q.Right[i] = static_cast<std::uint8_t>(answers[i].second);
    }
    return q;
}

// Once a modal window of type T opens: `act` on it (which should close it).
template <typename T>
void whenModalOpens(std::function<void(T*)> act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!modal) return;
        poll->stop();
        poll->deleteLater();
        act(modal);
    });
    poll->start(5);
}

// The question text the test window shows.
inline QString questionText(cln::TMainForm* form) {
    return child<RichTextView>(form, "QRichEdit")->toPlainText();
}

// Types `value` into ValueEdit and presses Enter.
inline void typeAnswer(cln::TMainForm* form, const char* value) {
    auto* edit = child<QLineEdit>(form, "ValueEdit");
    ASSERT_TRUE(edit->isVisible());
    QTest::keyClicks(edit, QString::fromLatin1(value));
    QTest::keyClick(edit, Qt::Key_Return);
}

class StationFixture {
public:
    StationFixture() : m_server(exchangeDir(), m_dir.path() + "data/") {
        std::filesystem::create_directories(exchangeDir());
        std::filesystem::create_directories(m_dir.path() + "data");
    }
    ~StationFixture() { stopStation(); }

    std::string exchangeDir() const { return m_dir.path() + "net/"; }
    TempDir& dir() { return m_dir; }
    TestServer& server() { return m_server; }
    RecordingMessages& messages() { return m_messages; }
    SkipPacer& pacer() { return m_pacer; }
    cln::StationFlow& flow() { return *m_flow; }
    cln::StationUi& ui() { return *m_ui; }

    // A test folder under the temporary folder.
    std::string makeTest(const std::string& folder, const char* title, int minutes,
                         const std::vector<TQuest>& questions) {
        const std::string dir = m_dir.path() + "tests/" + folder + "/";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(writeNewDescription(dir, cp(title), minutes));
        SilentMessages quiet;
        EXPECT_TRUE(saveQuestions(dir, questions, quiet));
        return dir;
    }

    // quizcln.ini: [General] with these lines; directory mode over the
    // exchange folder unless the lines say otherwise.
    void writeSettings(const std::vector<std::string>& lines, bool tcp = false, int port = 0) {
        std::string ini = "[General]\r\n";
        if (tcp)
            ini += "TCPConnect=1\r\nIP=127.0.0.1\r\nTCPPort=" + std::to_string(port) + "\r\n";
        else
            ini += "NetDir=" + exchangeDir() + "\r\n";
        ini += "Shuffle=0\r\nStayOnTop=0\r\n";
        // The file is Windows-1251, as a school's editor saves it.
        for (const auto& l : lines) ini += utf8ToCp1251(l) + "\r\n";
        m_dir.write("cfg/quizcln.ini", ini);
    }

    // The program's start without the single-copy check.
    bool startStation() {
        m_ui = std::make_unique<cln::StationUi>(m_messages, false);
        cln::StationStart start;
        start.prefix = [] { return std::string("WORK1@45120377"); };
        const std::string ini = m_dir.path() + "cfg/quizcln.ini";
        start.readSettings = [ini] { return cln::readStationSettingsFile(ini); };
        start.journalFolder = journalFolder;
        m_flow = std::make_unique<cln::StationFlow>(
            std::move(start), cln::FlowServices{m_pacer, m_messages, m_random, &m_ui->logForm()},
            *m_ui);
        m_ui->attach(*m_flow);
        QObject::connect(
            m_ui.get(), &cln::StationUi::endWindowShown, m_ui.get(), [this](cln::TInfoForm* form) {
                QTimer::singleShot(0, form, [this, form] {
                    if (m_endLook) m_endLook(*form);
                    QTest::mouseClick(form->findChild<QPushButton*>("Button1"), Qt::LeftButton);
                });
            });
        return m_flow->start();
    }

    void stopStation() {
        m_flow.reset();
        m_ui.reset();
    }

    // Where the station keeps the journal of its test; empty: none.
    std::string journalFolder;

    cln::TStartForm* startForm() { return m_ui->startForm(); }
    cln::TMainForm* mainForm() { return m_ui->mainForm(); }

    // Waits until the running-test list shows `title` (moving the list's
    // clock on to its next refresh).
    bool waitForTest(const char* title) {
        const QString wanted = QString::fromUtf8(title);
        return QTest::qWaitFor(
            [&] {
                auto* form = startForm();
                if (!form) return false;
                auto* cb = form->findChild<QComboBox*>("TestsCB");
                if (cb && cb->findText(wanted) >= 0) return true;
                m_pacer.skip(cln::kTestListPeriod);
                return false;
            },
            10000);
    }

    // Types the surname, picks the test when several run, and registers.
    void registerAs(const char* surname, const char* title = nullptr) {
        auto* form = startForm();
        ASSERT_TRUE(form);
        auto* edit = child<QLineEdit>(form, "NameEdit");
        edit->clear();
        typeText(edit, QString::fromUtf8(surname));
        if (title) {
            auto* cb = child<QComboBox>(form, "TestsCB");
            const int index = cb->findText(QString::fromUtf8(title));
            ASSERT_GE(index, 0);
            cb->setFocus();
            // Down from nothing chosen goes to the first entry.
            for (int i = cb->currentIndex(); i < index; ++i) QTest::keyClick(cb, Qt::Key_Down);
            ASSERT_EQ(cb->currentIndex(), index);
        }
        QTest::mouseClick(child<QPushButton>(form, "ConnectBtn"), Qt::LeftButton);
    }

    // The end window, whenever it opens, is seen by `look` and closed with
    // its "ОК" (without a look it is closed all the same).
    void whenEndWindowShows(std::function<void(cln::TInfoForm&)> look) {
        m_endLook = std::move(look);
    }

private:
    TempDir m_dir;
    TestServer m_server;
    RecordingMessages m_messages;
    SkipPacer m_pacer;
    StdRandom m_random{3};
    std::unique_ptr<cln::StationUi> m_ui;
    std::unique_ptr<cln::StationFlow> m_flow;
    std::function<void(cln::TInfoForm&)> m_endLook;
};

}  // namespace quizora::testing
