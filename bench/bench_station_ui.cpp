// The pupil's station with its windows, on the offscreen platform, against
// the server's session engine over a temporary exchange folder.
//
// StationStartToRegistration: the program's flow and windows made and
// started until the registration window is exposed (the process start
// itself: station_start.sh). Target: 300 ms median.
//
// QuestionTextShown / PictureAfterText: "Отвечу потом" between a question
// with a 2 MB JPEG and one with a 200 KB RTF illustration: the time until
// the next question's text is on screen, and from then until its
// illustration is. Targets: 30 ms and 100 ms median.
//
// StationMemory: a 100-question test, each question with its own picture,
// answered through to the end window; the process's resident memory at
// the end and at its peak (run it alone: --benchmark_filter=StationMemory).
// Target: 80 MB.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cp1251.h"
#include "file_util.h"
#include "flow/station_flow.h"
#include "info_form.h"
#include "log_tcp_form.h"
#include "main_form.h"
#include "messages.h"
#include "qt_pacer.h"
#include "quest.h"
#include "random_source.h"
#include "start_form.h"
#include "startup/station_settings.h"
#include "station_ui.h"
#include "test_dir.h"
#include "test_server.h"
#include "testing/test_run.h"

namespace {

using namespace quizora;
using namespace quizora::cln;

// The condition is checked before any events are processed, so a condition that already holds
// returns at once. Otherwise each round processes events for up to 5 ms, sleeps 200 µs if still
// not done, and gives up with false after ms milliseconds (10 s by default).
bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done()) QThread::usleep(200);
    }
    return true;
}

// The key is matched as a line prefix, and atol skips the spaces after it. For example, "VmRSS:
// 81234 kB" gives 81234. The result is 0 if the key is absent.
long statusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string k(key);
    while (std::getline(status, line))
        if (line.rfind(k, 0) == 0) return std::atol(line.c_str() + k.size());
    return 0;
}

// A photograph-like picture: smooth colour with fine noise, so JPEG keeps
// it large.
QByteArray jpegOfSize(int w, int h, int quality, unsigned seed) {
    QImage image(w, h, QImage::Format_RGB32);
    std::mt19937 rnd(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Noise from 0 to 95 is added to each gradient and wraps modulo 256.
            const int n = static_cast<int>(rnd() % 96);
            line[x] = qRgb((x * 255 / w + n) % 256, (y * 255 / h + n) % 256, (x + y + n) % 256);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

// Paragraphs are appended until the size reaches the request, so the result exceeds it by at most
// one paragraph plus the closing brace.
std::string rtfOfSize(std::size_t bytes) {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\fs24 ";
    int n = 0;
    while (rtf.size() < bytes) {
        rtf += "{\\b Paragraph " + std::to_string(++n) + ".} ";
        rtf += std::string(
            "Сила тока на участке цепи прямо пропорциональна напряжению и обратно "
            "пропорциональна сопротивлению этого участка. "_cp);
        rtf += "\\par ";
    }
    return rtf + "}";
}

// The station program as main() builds it, on a settings file of its own.
class Station {
public:
    Station(const std::string& ini) : m_ui(m_messages, false) {
        StationStart start;
        start.prefix = [] { return std::string("BENCH@1"); };
        // ini is captured by copy, so the reader does not depend on the caller's string.
        start.readSettings = [ini] { return readStationSettingsFile(ini); };
        m_flow = std::make_unique<StationFlow>(
            std::move(start), FlowServices{m_pacer, m_messages, m_random, &m_ui.logForm()}, m_ui);
        m_ui.attach(*m_flow);
        // The end window is accepted from a zero-delay timer, that is after it has been shown, so
        // runs do not stop on it.
        QObject::connect(&m_ui, &StationUi::endWindowShown, [](TInfoForm* info) {
            QTimer::singleShot(0, info, [info] { info->accept(); });
        });
    }
    bool start() { return m_flow->start(); }
    StationUi& ui() { return m_ui; }
    StationFlow& flow() { return *m_flow; }
    // Registers for the one running test.
    bool registerFor(const char* title) {
        TStartForm* form = m_ui.startForm();
        auto* list = form->findChild<QComboBox*>(QStringLiteral("TestsCB"));
        if (!waitFor([&] {
                m_flow->refreshList();
                return list->findText(QString::fromUtf8(title)) >= 0;
            }))
            return false;
        form->findChild<QLineEdit*>(QStringLiteral("NameEdit"))->setText(QStringLiteral("Тест"));
        form->findChild<QPushButton*>(QStringLiteral("ConnectBtn"))->click();
        return m_ui.mainForm() && m_ui.mainForm()->isVisible();
    }

private:
    RecordingMessages m_messages;
    QtPacer m_pacer;
    ScriptedRandom m_random{{0}};
    StationUi m_ui;
    std::unique_ptr<StationFlow> m_flow;
};

// QTemporaryDir removes the folder and all its files when the Folder is destroyed.
struct Folder {
    Folder() {
        root = dir.path().toStdString() + "/";
        std::filesystem::create_directories(root + "net");
        std::filesystem::create_directories(root + "data");
        writeFileAtomic(root + "quizcln.ini",
                        "[General]\r\nNetDir=" + root + "net/\r\nShuffle=0\r\nStayOnTop=0\r\n");
    }
    // Writes the test into root/test/ with its title converted from UTF-8.
    std::string makeTest(const char* title, const std::vector<TQuest>& questions) {
        const std::string t = root + "test/";
        std::filesystem::create_directories(t);
        writeNewDescription(t, utf8ToCp1251(title), 60);
        SilentMessages quiet;
        saveQuestions(t, questions, quiet);
        return t;
    }
    QTemporaryDir dir;
    std::string root;
};

// A number question whose single right answer is "1", which BM_StationMemory types in.
TQuest numberQuestion(const std::string& text, const std::string& picture) {
    TQuest q;
    q.Text = text;
    q.Picture = picture;
    q.Kind = kKindNumber;
    q.Count = 1;
    q.Answer[0] = "1";
    q.Right[0] = 1;
    return q;
}

// Checks that the native window is exposed, not merely that the widget is visible.
bool exposed(QWidget* w) {
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

void BM_StationStartToRegistration(benchmark::State& state) {
    Folder folder;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // The timed span runs from before the Station is built. The station is destroyed at the
        // end of the loop body, after its time has been recorded.
        Station station(folder.root + "quizcln.ini");
        if (!station.start() || !waitFor([&] { return exposed(station.ui().startForm()); })) {
            state.SkipWithError("no registration window");
            return;
        }
        state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_StationStartToRegistration)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// Two questions, a 2 MB JPEG and a 200 KB RTF, one shown after the other.
class Switching {
public:
    // m_folder is declared before m_server, so root is set when the server is built.
    Switching() : m_server(m_folder.root + "net/", m_folder.root + "data/") {
        const std::string t = m_folder.root + "test/";
        std::filesystem::create_directories(t);
        m_jpegBytes = jpegOfSize(1600, 1200, 97, 7);
        writeFileAtomic(t + "photo.jpg", m_jpegBytes.toStdString());
        m_rtfBytes = rtfOfSize(200 * 1024);
        writeFileAtomic(t + "text.rtf", m_rtfBytes);
        m_folder.makeTest("Переключение",
                          {numberQuestion(std::string("Фотография"_cp), "photo.jpg"),
                           numberQuestion(std::string("Текст"_cp), "text.rtf")});
        // The steps short-circuit, so a failed announce, start or registration leaves m_ok false
        // and skips the rest.
        m_ok = m_server.announce(t, 1) &&
               (m_station = std::make_unique<Station>(m_folder.root + "quizcln.ini"))->start() &&
               m_station->registerFor("Переключение");
        if (m_ok) waitSettled();
    }
    bool ok() const { return m_ok; }
    std::size_t jpegSize() const { return static_cast<std::size_t>(m_jpegBytes.size()); }
    std::size_t rtfSize() const { return m_rtfBytes.size(); }
    bool showsRtf() const {
        return m_station->ui().mainForm()->pictureMode() == TMainForm::PictureMode::Rtf;
    }

    // Moves on; the time until the text shows and, after it, the picture.
    std::pair<qint64, qint64> next() {
        // The connection is made before the click, so a pictureSettled signal emitted during the
        // click is not missed. The text time ends as soon as click returns. The picture time runs
        // from then until the signal, or until waitFor's 10 s limit. The connection is removed
        // because it captures the local flag.
        TMainForm* form = m_station->ui().mainForm();
        auto* further = form->findChild<QPushButton*>(QStringLiteral("FurtherBtn"));
        bool settled = false;
        auto c = QObject::connect(form, &TMainForm::pictureSettled, [&] { settled = true; });
        QElapsedTimer t;
        t.start();
        further->click();
        const qint64 text = t.nsecsElapsed();
        waitFor([&] { return settled; });
        const qint64 picture = t.nsecsElapsed() - text;
        QObject::disconnect(c);
        return {text, picture};
    }

private:
    void waitSettled() {
        TMainForm* form = m_station->ui().mainForm();
        // Waits until the first question's picture has finished decoding and its mode has left
        // Default, so the first measured switch starts from a settled screen.
        waitFor([&] {
            return !form->pictureDecoding() &&
                   form->pictureMode() != TMainForm::PictureMode::Default;
        });
    }

    Folder m_folder;
    testing::TestServer m_server;
    QByteArray m_jpegBytes;
    std::string m_rtfBytes;
    std::unique_ptr<Station> m_station;
    bool m_ok = false;
};

// Shared by both switching benchmarks, so each press moves on from wherever the previous benchmark
// left off.
Switching& switching() {
    static Switching s;
    return s;
}

void BM_QuestionTextShown(benchmark::State& state) {
    Switching& s = switching();
    if (!s.ok()) {
        state.SkipWithError("no test");
        return;
    }
    for (auto _ : state) state.SetIterationTime(static_cast<double>(s.next().first) / 1e9);
    state.counters["jpeg_bytes"] = static_cast<double>(s.jpegSize());
    state.counters["rtf_bytes"] = static_cast<double>(s.rtfSize());
}
BENCHMARK(BM_QuestionTextShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

void BM_PictureAfterText(benchmark::State& state) {
    Switching& s = switching();
    if (!s.ok()) {
        state.SkipWithError("no test");
        return;
    }
    // The two kinds alternate; each is reported on its own too.
    std::vector<double> jpeg;
    std::vector<double> rtf;
    for (auto _ : state) {
        // The time is converted from nanoseconds to milliseconds for the counters, then to seconds
        // for SetIterationTime.
        const double ms = static_cast<double>(s.next().second) / 1e6;
        state.SetIterationTime(ms / 1e3);
        (s.showsRtf() ? rtf : jpeg).push_back(ms);
    }
    // The vector is taken by copy so sorting leaves the collected lists alone. For an even count
    // this picks the upper middle: with 4 values it takes index 2.
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["jpeg_ms"] = median(jpeg);
    state.counters["rtf_ms"] = median(rtf);
}
BENCHMARK(BM_PictureAfterText)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// Each iteration builds a fresh folder, server and 100 distinct 640×480 pictures.
void BM_StationMemory(benchmark::State& state) {
    constexpr int kQuestions = 100;
    for (auto _ : state) {
        Folder folder;
        testing::TestServer server(folder.root + "net/", folder.root + "data/");
        const std::string t = folder.root + "test/";
        std::filesystem::create_directories(t);
        std::vector<TQuest> questions;
        for (int i = 0; i < kQuestions; ++i) {
            const std::string picture = "p" + std::to_string(i) + ".jpg";
            writeFileAtomic(t + picture,
                            jpegOfSize(640, 480, 85, static_cast<unsigned>(i)).toStdString());
            questions.push_back(
                numberQuestion(std::string("Вопрос "_cp) + std::to_string(i), picture));
        }
        folder.makeTest("Сто вопросов", questions);
        Station station(folder.root + "quizcln.ini");
        if (!server.announce(t, 2) || !station.start() || !station.registerFor("Сто вопросов")) {
            state.SkipWithError("no test");
            return;
        }
        int answered = 0;
        // The loop stops at the end of the program or after 100 answers. Before each answer it
        // waits until the picture has decoded and is shown, so every picture has been loaded into
        // memory.
        while (!station.ui().programEnded() && answered < kQuestions) {
            TMainForm* form = station.ui().mainForm();
            waitFor([&] {
                return !form->pictureDecoding() &&
                       form->pictureMode() == TMainForm::PictureMode::Picture;
            });
            form->findChild<QLineEdit*>(QStringLiteral("ValueEdit"))->setText(QStringLiteral("1"));
            form->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
            ++answered;
        }
        state.counters["answered"] = answered;
        // /proc reports kB, so dividing by 1024 gives MB. VmHWM is the peak of the whole process,
        // which is why the benchmark should run alone.
        state.counters["rss_mb"] = static_cast<double>(statusKb("VmRSS:")) / 1024.0;
        state.counters["peak_rss_mb"] = static_cast<double>(statusKb("VmHWM:")) / 1024.0;
    }
}
BENCHMARK(BM_StationMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // Same as the run benchmarks: offscreen by default, and QApplication before any widget is
    // made.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
