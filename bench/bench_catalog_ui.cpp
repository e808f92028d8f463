// The teacher's catalog window on the offscreen platform.
//
// CatalogStart500Tests: the window made and started (instance number,
// settings, the most recent root scanned, its first test opened, copy list)
// and shown until the platform has exposed it, on a root of 500 tests of 20
// questions each. Target: 400 ms median. The process start itself is not in
// it: Qt's own start is the same for every program.
//
// OpenTest10000Questions: choosing a test of 10,000 questions in the test
// list until its question list has been painted (the rows in view, the
// horizontal range measured). Target: 200 ms median.
//
// ScrollTest10000Questions: one page down in that list, painted. Shows
// that only the rows in view are drawn.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cp1251.h"
#include "file_dialogs.h"
#include "file_util.h"
#include "main_form.h"
#include "messages.h"
#include "question_list_view.h"
#include "random_source.h"
#include "test_dir.h"

namespace {

using namespace quizora;

std::vector<TQuest> questions(int n) {
    std::vector<TQuest> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        TQuest q;
        q.Text = utf8ToCp1251("Вопрос номер " + std::to_string(i + 1) +
                              ": какой из ответов ниже верный, если подумать как следует?");
        q.Kind = static_cast<std::uint8_t>(i % 2);
        q.Count = 4;
        for (int a = 0; a < 4; ++a)
            q.Answer[static_cast<std::size_t>(a)] = utf8ToCp1251("ответ ") + std::to_string(a);
        q.Right[0] = 1;
        out.push_back(std::move(q));
    }
    return out;
}

void makeTest(const std::string& root, const std::string& folder, const std::string& title,
              int count) {
    const std::string dir = root + folder + "/";
    std::filesystem::create_directories(dir);
    writeNewDescription(dir, utf8ToCp1251(title), 20);
    SilentMessages quiet;
    saveQuestions(dir, questions(count), quiet);
}

// A program folder whose quizsrv.ini names the root.
struct Program {
    explicit Program(const std::string& root) {
        base = withSlash(dir.path().toStdString());
        std::filesystem::create_directories(base + "prog/");
        writeFileAtomic(base + "prog/quizsrv.ini", "[General]\r\nTestDir=" + root + "\r\n");
    }
    srv::MainFormOptions options() {
        srv::MainFormOptions o;
        const std::string prog = base + "prog/";
        o.folders = srv::ProgramFolders{prog, prog, prog, "", true};
        o.runtimeDir = base + "run/";
        o.messages = &messages;
        o.files = &files;
        o.random = &random;
        o.quitOnClose = false;
        return o;
    }
    QTemporaryDir dir;
    std::string base;
    RecordingMessages messages;
    srv::ScriptedFileDialogs files;
    StdRandom random{3};
};

void waitExposed(QWidget& w) {
    while (!w.windowHandle() || !w.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void CatalogStart500Tests(benchmark::State& state) {
    QTemporaryDir roots;
    const std::string root = withSlash(roots.path().toStdString()) + "tests/";
    for (int i = 0; i < 500; ++i)
        makeTest(root, "test" + std::to_string(1000 + i), "Тест " + std::to_string(i), 20);
    Program program(root);
    for (auto _ : state) {
        auto form = std::make_unique<srv::TMainForm>(program.options());
        if (!form->start()) {
            state.SkipWithError("the program did not start");
            break;
        }
        form->show();
        waitExposed(*form);
        if (form->console().catalog().tests().size() != 500) {
            state.SkipWithError("the root was not listed");
            break;
        }
        state.PauseTiming();
        form->close();
        form.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(CatalogStart500Tests)->Unit(benchmark::kMillisecond)->Iterations(15);

// The 10,000-question test next to a small one.
struct BigTest {
    BigTest() {
        root = withSlash(roots.path().toStdString()) + "tests/";
        makeTest(root, "a-small", "Маленький", 10);
        makeTest(root, "b-big", "Большой", 10000);
        program = std::make_unique<Program>(root);
        form = std::make_unique<srv::TMainForm>(program->options());
        form->resize(900, 700);
        form->start();
        form->show();
        waitExposed(*form);
        tests = form->findChild<QComboBox*>(QStringLiteral("TestsCB"));
        list = form->questionList();
        // The list is in the catalog's order of titles.
        bigIndex = tests->findText(QStringLiteral("Большой (b-big)"));
        smallIndex = tests->findText(QStringLiteral("Маленький (a-small)"));
    }
    void open(int index) {
        tests->setCurrentIndex(index);
        emit tests->activated(index);
        // Painted now, as the screen would show it.
        list->viewport()->repaint();
    }
    QTemporaryDir roots;
    std::string root;
    std::unique_ptr<Program> program;
    std::unique_ptr<srv::TMainForm> form;
    QComboBox* tests = nullptr;
    srv::QuestionListView* list = nullptr;
    int bigIndex = -1;
    int smallIndex = -1;
};

void OpenTest10000Questions(benchmark::State& state) {
    BigTest big;
    big.open(big.bigIndex);
    if (big.list->model()->rowCount() != 10000) {
        std::string why = "the big test did not open";
        for (const auto& t : big.program->messages.texts()) why += ": " + cp1251ToUtf8(t);
        state.SkipWithError(why.c_str());
        return;
    }
    big.open(big.smallIndex);
    for (auto _ : state) {
        big.open(big.bigIndex);
        benchmark::DoNotOptimize(big.list->model()->rowCount());
        state.PauseTiming();
        big.open(big.smallIndex);
        state.ResumeTiming();
    }
    state.counters["rows"] = 10000;
}
BENCHMARK(OpenTest10000Questions)->Unit(benchmark::kMillisecond)->Iterations(15);

void ScrollTest10000Questions(benchmark::State& state) {
    BigTest big;
    big.open(big.bigIndex);
    QScrollBar* bar = big.list->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(
            bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        big.list->viewport()->repaint();
    }
}
BENCHMARK(ScrollTest10000Questions)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
