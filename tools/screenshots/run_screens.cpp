/*
 * Stages a run of the fizika sample test in the middle of a lesson, with no real stations, and
 * grabs the run window pages, one pupil's answer log, the results print preview and the archive
 * window. A RunSession is started on a temporary copy of the test. Enciphered files of the kind
 * stations write are then put into its exchange folder, and pollNow is called so the window reads
 * them: registrations first, then results and answer logs after Start is clicked. All data come
 * from the fixed kPupils table and a random source seeded with 17. Finally, two older results
 * reports are written to an alltests file for the archive window to search.
 */
#include "run_screens.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>

#include "active_tests.h"
#include "archive/answer_log_view.h"
#include "archive_form.h"
#include "cp1251.h"
#include "file_dialogs.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "log_form.h"
#include "messages.h"
#include "print_preview.h"
#include "qt_pacer.h"
#include "random_source.h"
#include "reports/report_pages.h"
#include "run_form.h"
#include "run_form_chart.h"
#include "run_form_print.h"
#include "selection/question_selection.h"
#include "selection/run_question_list.h"
#include "session/results_report.h"
#include "session/run_session.h"
#include "settings/server_settings.h"
#include "test_dir.h"
#include "text_util.h"

namespace quizora::shots {

namespace {

using namespace quizora::srv;

// Source literals are UTF-8, while run files and engine text are Windows-1251.
std::string cp(const char* utf8) {
    return utf8ToCp1251(utf8);
}

struct Pupil {
    const char* name;
    int answered;  // questions answered so far
    // Answer q of pupil station s is wrong when (q + s) % rightEvery is 0, except that 1 makes
    // every answer right.
    int rightEvery;
    // Follows "1." in the result and log file names; an empty suffix leaves the plain ".1" ending.
    const char* suffix;  // "" still working
};

// Twelve pupils in the middle of a run: some finished, some at work, one
// gave up, one out of time.
const Pupil kPupils[] = {
    {"Андреева Мария", 8, 1, "31337"}, {"Белов Кирилл", 8, 3, "31338"},
    {"Воронина Софья", 5, 2, ""},      {"Гусев Артём", 3, 4, ""},
    {"Данилова Ева", 8, 5, "31339"},   {"Егоров Максим", 3, 2, "0977"},
    {"Жукова Полина", 6, 3, ""},       {"Зайцев Тимофей", 5, 6, "31340"},
    {"Ильина Алиса", 4, 2, ""},        {"Ковалёв Иван", 8, 2, "31341"},
    {"Лебедева Анна", 2, 3, ""},       {"Морозов Денис", 7, 5, ""},
};

// Pumps events once before grabbing; the windows here were already shown and filled.
bool save(QWidget& w, const QString& file, QStringList& written) {
    QApplication::processEvents();
    const bool ok = w.grab().save(file);
    if (ok) written << file;
    return ok;
}

// Sends a button-less move so the chart reacts as it would to a hovering pointer.
void moveMouse(QWidget* w, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

}  // namespace

QStringList renderRunScreens(const QString& outDir, const QString& sampleTests) {
    QStringList written;
    QTemporaryDir temp;
    if (!temp.isValid()) return written;
    const std::string root = temp.path().toStdString() + "/";
    const std::string exchange = root + "net/";
    // Only this one test is copied; unlike the catalog screens, this copy throws on failure.
    const std::string testDir = root + "03-fizika/";
    std::filesystem::create_directories(exchange);
    std::filesystem::copy(sampleTests.toStdString() + "/03-fizika", testDir,
                          std::filesystem::copy_options::recursive);

    QtPacer pacer;
    RecordingMessages messages;
    // Questions the run raises are answered yes.
    messages.defaultAnswer = true;
    LocalTestTable table;
    StdRandom random(17);
    RunEnvironment env(pacer, messages, table, nullptr, random);
    env.exchangeDir = exchange;
    env.exchangeKey = exchangeKey();
    env.dataFolder = root;
    ServerSettings settings(ProgramFolders{root, root, root, "", true});
    settings.showQuestCounter = true;
    ScriptedFileDialogs files;

    auto description = readDescription(testDir);
    auto questions = loadQuestions(testDir, messages);
    if (!description || !questions) return written;
    SelectionPanel panel;
    // The panel is set up for the whole test, and its count becomes request.questionCount.
    panel.setUpForTest(static_cast<int>(questions->size()), 0, description->minutes);
    RunRequest request;
    request.session = 1;
    request.testDir = testDir;
    request.title = description->title;
    request.runTitle = description->title + " (03-fizika)";
    request.minutes = description->minutes;
    request.questionCount = panel.count();
    request.scale = settings.marks;
    request.restrictions = Restrictions::fromValues(2, true, true, true, false);
    auto run = RunSession::start(env, request);
    if (!run) return written;
    RunFormHost host;
    // The lambda captures locals by reference; they share this function's scope with the form, so
    // they outlive it.
    host.buildPool = [&] {
        return buildSingleTestList(testDir, description->title, panel, true, random, messages);
    };
    host.settings = &settings;
    host.saveFolder = root;
    TRunForm form(*run, host, messages, files);
    form.resize(760, 540);
    form.show();

    // The registration page with the class signing in.
    const auto& v = run->values();
    int station = 0;
    for (const Pupil& p : kPupils) {
        ++station;
        writeEncipheredFile(v.key, v.code, {v.code, "1.4", cp(p.name)},
                            exchange + "CLASS" + std::to_string(station) + "@" +
                                std::to_string(30000000 + station * 977) + ".cli.1",
                            nullptr);
    }
    form.pollNow();
    save(form, outDir + "/run-registration.png", written);

    // The results grid in the middle of the run.
    form.findChild<QPushButton*>(QStringLiteral("StartBtn"))->click();
    station = 0;
    for (const Pupil& p : kPupils) {
        ++station;
        const std::string prefix =
            "CLASS" + std::to_string(station) + "@" + std::to_string(30000000 + station * 977);
        // The second result line is built as "0", then 3 + station % 6, then ":", then 10 +
        // station * 3; station 1 gives "04:13".
        std::vector<std::string> result{cp(p.name), "0" + std::to_string(3 + station % 6) + ":" +
                                                        std::to_string(10 + station * 3)};
        std::vector<std::string> log{description->title, cp(p.name)};
        for (int q = 0; q < p.answered && q < static_cast<int>(v.questionTexts.size()); ++q) {
            // For example, Белов Кирилл is station 2 with rightEvery 3: q 0 gives 2 % 3, which is
            // right, and q 1 gives 3 % 3, which is wrong.
            const bool right = (q + station) % p.rightEvery != 0 || p.rightEvery == 1;
            // A right answer scores 100; wrong ones alternate 0 for even q and 50 for odd q.
            result.push_back(right ? "100" : (q % 2 ? "50" : "0"));
            log.push_back(v.questionTexts[static_cast<std::size_t>(q)]);
            // Answer lines begin with two spaces, and a wrong answer adds a third line for the
            // right option it missed.
            log.push_back(right ? cp("  + (+)  верно выбранный ответ")
                                : cp("  + (-)  ошибочно выбранный ответ"));
            if (!right) log.push_back(cp("  - (+)  верный ответ, который не выбран"));
        }
        // tail is "1" alone, or "1." plus the suffix, for example "1.31338".
        const std::string tail = std::string("1") + (*p.suffix ? "." + std::string(p.suffix) : "");
        writeEncipheredFile(v.key, v.code, result, exchange + prefix + ".res." + tail, nullptr);
        writeEncipheredFile(v.key, v.code, log, exchange + prefix + ".log." + tail, nullptr);
    }
    form.pollNow();
    save(form, outDir + "/run-results.png", written);

    // The analysis chart with a question pointed at.
    auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("PageControl"));
    tabs->setCurrentWidget(form.findChild<QWidget*>(QStringLiteral("AnalysisSheet")));
    QApplication::processEvents();
    auto* chart = form.findChild<AnalysisChart*>(QStringLiteral("ChartImage"));
    // Bar 4's centre is hovered, so the grab shows the chart with a question pointed at.
    moveMouse(chart, chart->barCentre(4));
    save(form, outDir + "/run-analysis.png", written);

    // A pupil's answers.
    {
        // Station 2 with suffix 31338 is Белов Кирилл, so this is his log. If readStationFile
        // finds nothing, the picture is skipped.
        const std::string name = "CLASS2@" + std::to_string(30000000 + 2 * 977) + ".log.1.31338";
        auto lines = run->readStationFile(name);
        if (lines) {
            TLogForm log(messages, files);
            log.showPupilLog(prepareAnswerLog(*lines, cp("Белов Кирилл"), "CLASS2@30001954"),
                             false);
            log.show();
            save(log, outDir + "/run-answer-log.png", written);
        }
    }

    // The print preview of the results report.
    {
        // The report the run holds now, with the rows the polls read above, is laid out for
        // printing.
        PrintPreview preview(reportPrintJob(ReportKind::Results, run->resultsReport(), v.title));
        preview.resize(700, 820);
        preview.show();
        QApplication::processEvents();
        save(preview, outDir + "/run-print-preview.png", written);
    }

    // The run is stored after two older ones; the archive window finds them.
    std::string older;
    // Two reports of five pupils each: k 0 uses kPupils 0 to 4, and k 1 uses 5 to 9.
    for (int k = 0; k < 2; ++k) {
        ResultsReportInput in;
        in.runTitle = k == 0 ? cp("Арифметика (01-arifmetika)") : cp("География (02-geografiya)");
        in.now = k == 0 ? "14.05.2024   09:05:12" : "16.05.2024   11:40:03";
        in.fullArchive = k == 1;
        in.startStamp = "2024-05-16_11-15-40";
        for (int i = 0; i < 5; ++i) {
            // Scores stay between 55 and 99, with mark 5 from 85, 4 from 70, and 3 below. For
            // example, i 1 and k 0 give 72, printed as "72 (7 из 10)" with mark 4.
            const int score = 55 + (i * 17 + k * 9) % 45;
            in.rows.push_back(
                {cp(kPupils[i + k * 5].name),
                 std::to_string(score) + " (" + std::to_string(score / 10) + cp(" из 10") + ")",
                 std::to_string(score >= 85   ? 5
                                : score >= 70 ? 4
                                              : 3) +
                     ":0" + std::to_string(4 + i) + ":1" + std::to_string(i)});
        }
        // Each report is joined with CRLF and preceded by two CRLF pairs, then appended to older.
        older += "\r\n\r\n" + joinLinesCrLf(buildResultsReport(in));
    }
    writeFileAtomic(root + "alltests", older);
    // The run form is moved to tab 1 and dismissed before the archive window reads alltests.
    tabs->setCurrentIndex(1);
    form.reject();
    {
        TArchiveForm archive(settings, messages, files);
        archive.resize(820, 500);
        archive.show();
        // Loading finishes before the search, so find runs over both stored reports.
        archive.waitLoaded();
        // The name filter "ва" is matched by several of the pupils written into the archive.
        archive.findChild<QLineEdit*>(QStringLiteral("NameEdit"))->setText(QStringLiteral("ва"));
        archive.find();
        save(archive, outDir + "/archive-search.png", written);
        archive.findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(1);
        save(archive, outDir + "/archive-view.png", written);
    }
    return written;
}

}  // namespace quizora::shots
