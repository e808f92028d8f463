/*
 * Drives a pupil's station against live server sessions in one process and saves its windows as
 * PNG files. renderStationScreens writes a settings file and a generated tables test into a
 * temporary folder. Server then announces each test as its own session over that exchange folder.
 * One StationFlow per test registers, answers every question with its right answer, and saves the
 * first question that matches each Shot. Server's QTimer polls the sessions and starts a test once
 * a pupil has registered, so the station only moves on while settle or waitFor pump events. g_out
 * and g_written are shared with save and are reset on each render call.
 */
#include "station_screens.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "active_tests.h"
#include "cp1251.h"
#include "file_util.h"
#include "flow/station_flow.h"
#include "info_form.h"
#include "key_xor_crypt.h"
#include "log_tcp_form.h"
#include "magnify_form.h"
#include "main_form.h"
#include "messages.h"
#include "qt_pacer.h"
#include "qt_text.h"
#include "random_source.h"
#include "selection/question_selection.h"
#include "selection/run_question_list.h"
#include "session/run_session.h"
#include "start_form.h"
#include "startup/station_settings.h"
#include "station_ui.h"
#include "test_dir.h"
#include "testing/end_window.h"
#include "testing/test_run.h"
#include "text_util.h"
#include "transfer_form.h"

using namespace quizora;
using namespace quizora::cln;

namespace {

// Output folder and the list of saved paths. renderStationScreens sets them and save appends to
// the list, which is returned even after an early failure.
QString g_out;
QStringList g_written;

// Pumps events for at least ms milliseconds with no condition, so timers, the server's polling and
// repaints run before a grab. Each pass waits up to 10 ms for events, then sleeps 5 ms.
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// Like settle, but stops as soon as done() holds and returns true, or returns false once more than
// ms milliseconds pass. done() is checked before the first pump, so a condition that already holds
// costs nothing.
bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Grabs the widget as rendered and writes it as station-<name>.png under g_out. Only a path that
// saved is added to g_written; a failed write is reported on stderr and skipped.
void save(QWidget* widget, const QString& name) {
    const QString path = g_out + QStringLiteral("/station-") + name + QStringLiteral(".png");
    if (widget->grab().save(path)) {
        g_written << path;
    } else {
        std::fprintf(stderr, "could not write %s\n", path.toUtf8().constData());
    }
}

// The sample tests run on the server engine, each as its own session.
class Server {
public:
    // m_env is built from references to m_pacer, m_messages, m_table and m_random, so those
    // members must stay declared ahead of m_env to be constructed first.
    Server(const std::string& exchange, const std::string& data)
        : m_env(m_pacer, m_messages, m_table, nullptr, m_random) {
        m_env.exchangeDir = exchange;
        m_env.exchangeKey = exchangeKey();
        m_env.dataFolder = data;
        // Slow enough that the station's wait for the test can be seen.
        m_timer.setInterval(400);
        // Connected here but started only by announce, so polling begins with the first session.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    }
    // Closes every session still held when the server goes out of scope at the end of
    // renderStationScreens.
    ~Server() {
        for (auto& r : m_runs) r.session->close(true);
    }

    // Starts a session for the test in dir under the given number. It returns false, with nothing
    // added, if the description or the questions cannot be read or the session does not start. The
    // request's question count is read back from the panel once it is set up.
    bool announce(const std::string& dir, int session) {
        auto description = readDescription(dir);
        auto questions = loadQuestions(dir, m_messages);
        if (!description || !questions) return false;
        Run run;
        run.dir = dir;
        run.title = description->title;
        run.panel.setUpForTest(static_cast<int>(questions->size()), 0, description->minutes);
        srv::RunRequest request;
        request.session = session;
        request.testDir = dir;
        request.title = description->title;
        request.runTitle = description->title;
        request.minutes = description->minutes;
        request.questionCount = run.panel.count();
        request.restrictions = srv::Restrictions::fromValues(-1, false, true, true, true);
        run.session = srv::RunSession::start(m_env, request);
        if (!run.session) return false;
        // Run owns its session through a unique_ptr, so it is moved in. Calling start on the timer
        // again restarts its 400 ms interval.
        m_runs.push_back(std::move(run));
        m_timer.start();
        return true;
    }

private:
    // One announced test: folder and title for building its list, the panel set up in announce,
    // and the session it owns.
    struct Run {
        std::string dir;
        std::string title;
        srv::SelectionPanel panel;
        std::unique_ptr<srv::RunSession> session;
    };

    // On each tick every session handles its exchange folder. A session that has registrations but
    // has not started gets its test started, with the list built by the lambda from the panel and
    // the server's random source.
    void poll() {
        for (auto& r : m_runs) {
            r.session->poll();
            if (!r.session->started() && !r.session->registrations().empty()) {
                r.session->startTest([&] {
                    return srv::buildSingleTestList(r.dir, r.title, r.panel, true, m_random,
                                                    m_messages);
                });
            }
        }
    }

    RealPacer m_pacer;
    SilentMessages m_messages;
    LocalTestTable m_table;
    StdRandom m_random{11};
    srv::RunEnvironment m_env;
    std::vector<Run> m_runs;
    QTimer m_timer;
};

// Fills in an answer the way a pupil would, so the picture shows it.
void fillIn(TMainForm& form, const QuestionView& view) {
    // Looks a control up by an object name made of a base and an index, for example "CB" and 3
    // give "CB3". A missing control comes back null and is skipped.
    auto find = [&form](const char* base, int i) {
        return form.findChild<QWidget*>(QString::fromLatin1(base) + QString::number(i));
    };
    // Single choice ticks the second radio button, all-correct ticks the first and third boxes,
    // and matching sets the first two visible lists to entries 0 and 1. Any other kind types into
    // ValueEdit. Only the picture depends on this; the answer sent comes from rightAnswer.
    switch (view.quest.Kind) {
        case kKindOne:
            if (auto* rb = qobject_cast<QRadioButton*>(find("RB", 2))) rb->setChecked(true);
            break;
        case kKindAll:
            for (int i : {1, 3})
                if (auto* cb = qobject_cast<QCheckBox*>(find("CB", i))) cb->setChecked(true);
            break;
        case kKindMatching:
            for (int i = 1; i <= 2; ++i)
                if (auto* list = qobject_cast<QComboBox*>(find("BCombo", i));
                    list && list->isVisible())
                    list->setCurrentIndex(i - 1);
            break;
        default:
            if (auto* edit = form.findChild<QLineEdit*>(QStringLiteral("ValueEdit")))
                edit->setText(view.quest.Kind == kKindNumber ? QStringLiteral("15")
                                                             : QStringLiteral("сумма"));
            break;
    }
}

// The right answer, so the end window shows a pupil who knew them all.
AnswerState rightAnswer(const QuestionView& view) {
    // Fills the state for every kind at once: radio and checked follow q.Right only for their own
    // kind, and lists take view.matching.key. The loop stops at the smaller of kMaxAnswers and
    // q.Count.
    AnswerState s;
    const TQuest& q = view.quest;
    for (int i = 0; i < kMaxAnswers && i < q.Count; ++i) {
        s.radio[static_cast<std::size_t>(i)] =
            q.Kind == kKindOne && q.Right[static_cast<std::size_t>(i)];
        s.checked[static_cast<std::size_t>(i)] =
            q.Kind == kKindAll && q.Right[static_cast<std::size_t>(i)];
        if (q.Kind == kKindMatching && static_cast<std::size_t>(i) < view.matching.key.size())
            s.lists[static_cast<std::size_t>(i)].chosen =
                view.matching.key[static_cast<std::size_t>(i)];
    }
    // A typed answer: the first of its alternatives.
    const std::string first = q.Answer[0].substr(0, q.Answer[0].find("$%$"));
    // Unescapes \_ to a space and \| to a bar, so a\_b becomes "a b". value is always set,
    // whatever the kind.
    s.value = replaceAll(replaceAll(first, "\\_", " "), "\\|", "|");
    return s;
}

// A test of one question that shows what word processors' tables look like
// on the station: a heading over two columns, a cell over two rows, a
// table in a cell, and signs of the symbol table in the question's text.
bool writeTablesTest(const std::string& dir) {
    // The writes below need the folder to exist; mkpath also succeeds when it is already there.
    QDir().mkpath(QString::fromStdString(dir));
    const std::string rtf = std::string(
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}"
        "{\\f1\\froman\\fcharset2 Symbol;}}\\f0\\fs22 "
        "\\trowd\\clcbpat0\\cellx4200\\pard\\intbl\\qc\\b Значения функций\\b0\\cell\\row"
        "\\trowd\\cellx1000\\cellx2600\\cellx4200\\pard\\intbl\\qc x\\cell sin x\\cell "
        "cos x\\cell\\row"
        "\\trowd\\cellx1000\\cellx2600\\cellx4200\\pard\\intbl\\qc 0\\cell 0\\cell 1\\cell\\row"
        "\\trowd\\cellx1000\\clvmgf\\cellx2600\\cellx4200\\pard\\intbl\\qc "
        "{\\f1\\'70}/2\\cell от {\\f1\\'2d}1 до 1\\cell 0\\cell\\row"
        "\\trowd\\cellx1000\\clvmrg\\cellx2600\\cellx4200\\pard\\intbl\\qc "
        "{\\f1\\'70}\\cell\\cell {\\f1\\'2d}1\\cell\\row"
        "\\trowd\\cellx2100\\cellx4200\\pard\\intbl\\ql Знаки:\\cell"
        "\\pard\\intbl\\itap2\\qc {\\f1\\'a3}\\nestcell {\\f1\\'b3}\\nestcell"
        "{\\*\\nesttableprops\\trowd\\cellx900\\cellx1800\\nestrow}{\\nonesttables\\par}"
        "\\pard\\intbl\\itap2\\qc {\\f1\\'b9}\\nestcell {\\f1\\'b4}\\nestcell"
        "{\\*\\nesttableprops\\trowd\\cellx900\\cellx1800\\nestrow}{\\nonesttables\\par}"
        "\\pard\\intbl\\itap1\\cell\\trowd\\cellx2100\\cellx4200\\row\\pard\\par}"_cp);
    // One single-choice question with four answers; only index 1 is right. Its Picture names the
    // RTF file written beside it, which is what the question-rtf-tables shot matches.
    TQuest q;
    q.Text = std::string(
        "Какое из утверждений верно? 3 &le; 2; 4 &ge; 1; 5 &ne; 5; 2 &times; 2 = 5."_cp);
    q.Picture = "tables.rtf";
    q.Kind = static_cast<std::uint8_t>(kKindOne);
    q.Count = 4;
    const char* answers[] = {"3 &le; 2", "4 &ge; 1", "5 &ne; 5", "2 &times; 2 = 5"};
    for (int i = 0; i < 4; ++i) {
        q.Answer[static_cast<std::size_t>(i)] = answers[i];
        q.Right[static_cast<std::size_t>(i)] = i == 1;
    }
    SilentMessages quiet;
    // The && chain stops at the first failed write. The caller then returns before announcing any
    // test.
    return writeFileAtomic(dir + "tables.rtf", rtf) &&
           writeNewDescription(dir, std::string("Таблицы и знаки"_cp), 10) &&
           saveQuestions(dir, {q}, quiet);
}

// A picture taken once, at the first question for which wanted returns true.
struct Shot {
    const char* name;
    std::function<bool(const QuestionView&)> wanted;
};

}  // namespace

namespace quizora::shots {

// Every exit, including the early failures, returns the paths saved so far.
QStringList renderStationScreens(const QString& outDir, const QString& sampleTests) {
    g_out = outDir;
    g_written.clear();
    QDir().mkpath(g_out);
    const std::string root = withSlash(sampleTests.toStdString());

    // Everything generated goes under this folder, which is removed when temp goes out of scope.
    // The ini points NetDir at the exchange folder and sets Shuffle and StayOnTop to 0.
    QTemporaryDir temp;
    const std::string work = temp.path().toStdString() + "/";
    const std::string exchange = work + "net/";
    QDir().mkpath(QString::fromStdString(exchange));
    QDir().mkpath(QString::fromStdString(work + "data"));
    writeFileAtomic(work + "quizcln.ini",
                    "[General]\r\nNetDir=" + exchange + "\r\nShuffle=0\r\nStayOnTop=0\r\n");

    // Declared after temp, so it is destroyed first and closes its sessions while the folders
    // still exist.
    Server server(exchange, work + "data/");
    std::vector<std::string> titles;
    const std::vector<std::string> folders = {"01-arifmetika", "02-geografiya", "03-fizika",
                                              "04-informatika"};
    std::vector<std::string> dirs;
    for (const std::string& folder : folders) dirs.push_back(root + folder + "/");
    // The generated tables test comes last of the five, so it gets session number 5 and is run
    // last.
    dirs.push_back(work + "tables/");
    if (!writeTablesTest(dirs.back())) {
        std::fprintf(stderr, "cannot write the tables test\n");
        return g_written;
    }
    // Session numbers start at 1. Titles are read again to match the station's list entries; the
    // dereference relies on announce having just read the same description successfully.
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        if (!server.announce(dirs[i], static_cast<int>(i) + 1)) {
            std::fprintf(stderr, "cannot start %s\n", dirs[i].c_str());
            return g_written;
        }
        titles.push_back(readDescription(dirs[i])->title);
    }

    // Each kind once, and the illustrations.
    std::vector<Shot> shots = {
        {"question-one-answer",
         [](const QuestionView& v) { return v.quest.Kind == kKindOne && v.quest.Picture.empty(); }},
        {"question-all-correct", [](const QuestionView& v) { return v.quest.Kind == kKindAll; }},
        {"question-number", [](const QuestionView& v) { return v.quest.Kind == kKindNumber; }},
        {"question-string", [](const QuestionView& v) { return v.quest.Kind == kKindString; }},
        {"question-variants", [](const QuestionView& v) { return v.quest.Kind == kKindVariants; }},
        {"question-matching", [](const QuestionView& v) { return v.quest.Kind == kKindMatching; }},
        {"question-picture",
         [](const QuestionView& v) { return endsWith(v.quest.Picture, ".bmp"); }},
        {"question-picture-only", [](const QuestionView& v) { return v.pictureOnly(); }},
        {"question-rtf-tables",
         [](const QuestionView& v) { return v.quest.Picture == "tables.rtf"; }},
        {"question-rtf", [](const QuestionView& v) { return endsWith(v.quest.Picture, ".rtf"); }},
        {"question-sound", [](const QuestionView& v) { return !v.quest.Sound.empty(); }},
    };
    // Shot names already saved. A question takes at most one shot, the first untaken one in list
    // order. That is why question-rtf-tables stands ahead of question-rtf, and why
    // question-one-answer requires an empty Picture.
    std::set<std::string> taken;
    // The magnifier and the end window are each saved at most once across all runs.
    bool magnified = false;
    bool endShown = false;

    // A fresh station for each test, so each run registers anew; its prefix is SCREEN@ plus
    // 1000+t, for example SCREEN@1002 for the third test.
    for (std::size_t t = 0; t < titles.size(); ++t) {
        RecordingMessages messages;
        QtPacer pacer;
        ScriptedRandom random({0});
        StationUi ui(messages, false);
        StationStart start;
        start.prefix = [t] { return "SCREEN@" + std::to_string(1000 + t); };
        start.readSettings = [&] { return readStationSettingsFile(work + "quizcln.ini"); };
        StationFlow flow(std::move(start), FlowServices{pacer, messages, random, &ui.logForm()},
                         ui);
        ui.attach(flow);
        // The end window is saved once, 50 ms after it appears, and accepted on every run so the
        // flow can go on. Tying the timer to info keeps it from firing if the window is gone.
        QObject::connect(&ui, &StationUi::endWindowShown, [&](TInfoForm* info) {
            QTimer::singleShot(50, info, [&, info] {
                if (!endShown) save(info, QStringLiteral("end-window"));
                endShown = true;
                info->accept();
            });
        });
        if (!flow.start()) return g_written;
        TStartForm* form = ui.startForm();
        auto* list = form->findChild<QComboBox*>(QStringLiteral("TestsCB"));
        // The combo box fills from the server's announcements in the exchange folder. Waiting for
        // every title keeps the registration picture complete and lets findText find this run's
        // title.
        if (!waitFor([&] { return list->count() == static_cast<int>(titles.size()); }, 5000)) {
            std::fprintf(stderr, "the running tests did not show\n");
            return g_written;
        }
        if (t == 0) {
            settle(100);
            save(form, QStringLiteral("registration"));
        }
        // Searched by title because the station decides the list's order; findText gives -1 if the
        // title is absent.
        const int index = list->findText(toQt(titles[t]));
        flow.selectTest(index);
        form->findChild<QLineEdit*>(QStringLiteral("NameEdit"))
            ->setText(QStringLiteral("Иванова Мария"));
        // Set before the click so it fires inside the pumping loop below. The wait picture is
        // saved only if WaitPanel is still visible 150 ms later, that is, before the server's poll
        // has started the test.
        if (t == 0) {
            // While the station waits for the test to start.
            QTimer::singleShot(150, form, [form] {
                if (form->findChild<QWidget*>(QStringLiteral("WaitPanel"))->isVisible())
                    save(form, QStringLiteral("registration-wait"));
            });
        }
        form->findChild<QPushButton*>(QStringLiteral("ConnectBtn"))->click();

        TMainForm* main = ui.mainForm();
        // Each pass answers the current question, so the test moves on until it stops running. A
        // null main skips the run.
        while (main && !ui.programEnded() && flow.test() && flow.test()->running()) {
            const QuestionView& view = flow.test()->current();
            // Pictures and sounds get 400 ms to load instead of 60, then up to 3 s more while the
            // picture is still decoding.
            const bool busy = !view.quest.Picture.empty() || !view.quest.Sound.empty();
            settle(busy ? 400 : 60);
            waitFor([&] { return !main->pictureDecoding(); }, 3000);
            // The break after one save means a question gives one picture even when it matches
            // several shots.
            for (const Shot& shot : shots) {
                if (taken.count(shot.name) || !shot.wanted(view)) continue;
                taken.insert(shot.name);
                fillIn(*main, view);
                settle(50);
                save(main, QString::fromLatin1(shot.name));
                break;
            }
            // The first JPEG shown in picture mode opens the magnifier. The timer is set before
            // magnify() so it runs while the modal window is up; it finds that window as the
            // active modal widget, saves it and closes it.
            if (!magnified && main->pictureMode() == TMainForm::PictureMode::Picture &&
                endsWith(view.quest.Picture, ".jpg")) {
                magnified = true;
                QTimer::singleShot(200, [] {
                    if (auto* m = qobject_cast<TMagnifyForm*>(QApplication::activeModalWidget())) {
                        save(m, QStringLiteral("magnify"));
                        m->accept();
                    }
                });
                main->magnify();
            }
            // Always the right answer, so the end window of each run reports a pupil who knew them
            // all.
            flow.answer(rightAnswer(view));
        }
    }

    // Windows that the runs show only for a moment, or only when asked.
    {
        // Built on their own, outside any flow: the transfer notice, the TCP log fed with sample
        // lines, and an end window with fixed figures.
        TTransferForm transfer;
        transfer.showNotice();
        settle(150);
        save(&transfer, QStringLiteral("transfer"));
        transfer.hideNotice();

        TLogTCPForm log(true);
        log.show();
        for (const char* line : {">LIST", "*3~\x01\x02...~Физика~20|", "FGET test.3", "Result = 1",
                                 "FPUT SCREEN@1000.res.3|"})
            log.line(utf8ToCp1251(line));
        settle(100);
        save(&log, QStringLiteral("log-tcp"));

        // Fixed figures: 5 right of 8, score 62, mark 3 with 5 as the highest, and timeUp set with
        // the time-up message. The window thus shows the mark and the result after time ran out.
        TInfoForm info;
        EndWindowInput in;
        in.message = std::string(timeUpMessage());
        in.timeUp = true;
        in.mark = 3;
        in.score = 62;
        in.rightCount = 5;
        in.questionCount = 8;
        in.showMark = true;
        in.showResult = true;
        in.highestMark = 5;
        info.setModel(endWindowModel(in));
        info.show();
        settle(100);
        save(&info, QStringLiteral("end-window-time-up"));
    }
    return g_written;
}

}  // namespace quizora::shots
