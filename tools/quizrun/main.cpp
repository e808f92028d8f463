// quizrun: one network test of a tests root from the command line, with the
// server engine itself: announce, wait for registrations, start, print the
// live table every two seconds, close when every station has finished (or
// at a time limit), store the results. For machines without a display, for
// demos and for tests.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "active_tests.h"
#include "cp1251.h"
#include "disk_path.h"
#include "exchange/tcp_listener.h"
#include "exchange_settings.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "log_sink.h"
#include "messages.h"
#include "pacer.h"
#include "platform/runtime_dir.h"
#include "platform/server_copies.h"
#include "random_source.h"
#include "results/result_data.h"
#include "selection/multi_test_file.h"
#include "selection/question_selection.h"
#include "selection/run_question_list.h"
#include "session/crash_protocol.h"
#include "session/results_database.h"
#include "session/run_session.h"
#include "test_dir.h"
#include "text_util.h"

using namespace quizora;
using namespace quizora::srv;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;
constexpr Millis kPollPeriod{2000};

std::string u8(std::string_view cp) {
    return cp1251ToUtf8(cp);
}

RealPacer* g_pacer = nullptr;
void onSignal(int) {
    if (g_pacer) g_pacer->requestClose();
}

// Boxes become lines on the terminal; questions take the answer given on
// the command line (the close question is always Yes). With nobody to ask,
// the results of a crashed run are kept unless discarding was asked for.
class TerminalMessages : public Messages {
public:
    bool keepCrashed = true;
    void error(const std::string& text) override { std::cerr << "Ошибка: " << u8(text) << "\n"; }
    void warning(const std::string& text) override {
        std::cerr << "Внимание: " << u8(text) << "\n";
    }
    void info(const std::string& text) override { std::cerr << u8(text) << "\n"; }
    bool ask(const std::string& text) override {
        bool crashed = text.find("аварийно"_cp) != std::string::npos;
        // Nobody can free the disk meanwhile: storing is not tried again.
        bool retry = text.find("Повторить запись?"_cp) != std::string::npos;
        bool answer = retry ? false : crashed ? keepCrashed : true;
        std::cerr << u8(text) << (answer ? " — да\n" : " — нет\n");
        return answer;
    }
    Reply askCancel(const std::string& text) override { return ask(text) ? Reply::Yes : Reply::No; }
};

struct Options {
    std::string root;
    std::string test;
    std::string exchange;
    std::string data = ".";
    int tcpPort = -1;
    int session = -1;  // the copy's instance number unless given
    int count = 0;
    int minutes = 0;
    int waitStations = 1;
    int registerSeconds = 60;
    int limitSeconds = 0;
    int graceSeconds = 10;
    bool stopRegistration = false;
    bool discardCrashed = false;
};

void usage() {
    std::cerr
        << "Использование: quizrun КОРЕНЬ (ПАПКА_ТЕСТА | multitest*.tst) [параметры]\n"
           "  --exchange DIR       каталог обмена (по умолчанию DATA/exchange)\n"
           "  --tcp PORT           обмен по TCP на этом порту (0 — любой свободный)\n"
           "  --data DIR           папка базы результатов и протоколов (по умолчанию .)\n"
           "  --session N          номер сессии (по умолчанию 0)\n"
           "  --count K            вопросов ученику (по умолчанию все; только для теста)\n"
           "  --minutes M          время на тест (по умолчанию из test.dsc или мультитеста)\n"
           "  --wait N             ждать N регистраций перед началом (по умолчанию 1)\n"
           "  --register-seconds S ждать регистраций не дольше S секунд (60)\n"
           "  --limit S            закончить через S секунд после начала (время теста + 1 мин)\n"
           "  --grace S            после последней станции опрашивать ещё S секунд (10)\n"
           "  --stop-registration  прекратить регистрацию при начале теста\n"
           "  --discard-crashed    не сохранять результаты аварийного запуска\n"
           "                       (по умолчанию они сохраняются)\n";
}

std::optional<Options> parse(int argc, char** argv) {
    if (argc < 3) return std::nullopt;
    Options o;
    // Paths from the command line are UTF-8; the engine holds them as text.
    o.root = withSlash(textPath(argv[1]));
    o.test = textPath(argv[2]);
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        auto number = [&](int& out) {
            auto v = next();
            auto n = v ? parseInt(*v) : std::nullopt;
            if (!n) return false;
            out = *n;
            return true;
        };
        bool ok = true;
        if (a == "--exchange") {
            auto v = next();
            ok = v.has_value();
            if (ok) o.exchange = withSlash(textPath(*v));
        } else if (a == "--data") {
            auto v = next();
            ok = v.has_value();
            if (ok) o.data = textPath(*v);
        } else if (a == "--tcp") {
            ok = number(o.tcpPort) && o.tcpPort >= 0 && o.tcpPort <= 65535;
        } else if (a == "--session") {
            ok = number(o.session) && o.session >= 0;
        } else if (a == "--count") {
            ok = number(o.count) && o.count >= 0;
        } else if (a == "--minutes") {
            ok = number(o.minutes) && o.minutes >= 1 && o.minutes <= 600;
        } else if (a == "--wait") {
            ok = number(o.waitStations) && o.waitStations >= 0;
        } else if (a == "--register-seconds") {
            ok = number(o.registerSeconds) && o.registerSeconds >= 0;
        } else if (a == "--limit") {
            ok = number(o.limitSeconds) && o.limitSeconds > 0;
        } else if (a == "--grace") {
            ok = number(o.graceSeconds) && o.graceSeconds >= 0;
        } else if (a == "--stop-registration") {
            o.stopRegistration = true;
        } else if (a == "--discard-crashed") {
            o.discardCrashed = true;
        } else if (a == "--keep-crashed") {
            // Keeping is the default now; old scripts still pass it.
        } else {
            ok = false;
        }
        if (!ok) {
            std::cerr << "Неверный параметр: " << a << "\n";
            return std::nullopt;
        }
    }
    if (o.exchange.empty()) o.exchange = withSlash(o.data) + "exchange/";
    return o;
}

const char* statusText(int status) {
    switch (status) {
        case 1:
            return "тест завершен";
        case -1:
            return "закончилось время";
        case -2:
            return "прекратил тест";
        default:
            return "выполняет тест";
    }
}

// The grid's rows as the session window shows them: the mark on its own
// (the stored cell is mark + ":" + time, which would read as a clock) and
// the time the pupil has spent beside it.
void printTable(const ResultGrid& grid, int seconds) {
    std::cout << "--- " << seconds << " с, участников: " << grid.resultCount() << "\n";
    for (int row = 1; row <= grid.resultCount(); ++row) {
        const ResultEntry* entry = grid.entry(row);
        std::cout << "  " << u8(grid.view(0, row).text) << " | " << u8(grid.view(1, row).text)
                  << " | " << u8(grid.cell(2, row)) << " | отметка " << u8(grid.view(3, row).text)
                  << " | время " << u8(entry ? entry->data.time : std::string()) << " | "
                  << statusText(grid.object(0, row)) << "\n";
    }
    std::cout.flush();
}

// The peak resident memory of this process.
long peakMemoryKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (startsWith(line, "VmHWM:")) return std::atol(line.c_str() + 6);
    return 0;
}

// What the run asks: one test of the root, or a multi-test file of it.
struct RunPlan {
    std::string title;     // the test's title, or the multi-test's name
    std::string runTitle;  // the reports' first line
    std::string testDir;   // the one test's folder; empty for a multi-test
    int minutes = 10;
    int questions = 0;  // in the test, or in all tests of the multi-test
    int chosen = 0;     // the multi-test's questions per pupil
    bool multiTest = false;
    std::vector<SelectionRecord> subTests;
};

std::optional<RunPlan> planTest(const Options& o, Messages& messages) {
    RunPlan plan;
    plan.testDir = o.root + o.test + "/";
    DescriptionError why = DescriptionError::Missing;
    auto description = readDescription(plan.testDir, &why);
    if (!description) {
        std::cerr << u8(descriptionErrorText(why)) << ": " << plan.testDir << "\n";
        return std::nullopt;
    }
    auto questions = loadQuestions(plan.testDir, messages);
    if (!questions || questions->empty()) {
        std::cerr << "В тесте нет вопросов: " << plan.testDir << "\n";
        return std::nullopt;
    }
    plan.title = description->title;
    plan.runTitle = description->title + " (" + o.test + ")";
    plan.minutes = description->minutes;
    plan.questions = static_cast<int>(questions->size());
    return plan;
}

// The multi-test's selection brought into the root's tests as they are now,
// as the multi-test window does when it loads the file.
std::optional<RunPlan> planMultiTest(const Options& o, Messages& messages) {
    const std::string path = o.root + o.test;
    ReadError error = ReadError::None;
    auto bytes = readFile(path, kMaxMultiTestFileBytes, &error);
    auto content = bytes ? parseMultiTestFile(*bytes) : std::nullopt;
    if (!content) {
        std::cerr << (error == ReadError::TooLarge ? "Файл мультитеста слишком велик: "
                                                   : "Не удалось прочитать файл мультитеста: ")
                  << u8(path) << "\n";
        return std::nullopt;
    }
    RunPlan plan;
    plan.multiTest = true;
    plan.subTests = mergeWithRoot(content->records, o.root, listTests(o.root), messages);
    for (const auto& sub : plan.subTests) {
        plan.questions += sub.data.total;
        plan.chosen += std::max(0, sub.data.count);
    }
    if (plan.chosen == 0) {
        std::cerr << "В мультитесте не выбрано ни одного вопроса: " << u8(path) << "\n";
        return std::nullopt;
    }
    const std::string rootName =
        std::filesystem::path(o.root.substr(0, o.root.size() - 1)).filename().string();
    plan.title = content->name;
    plan.runTitle = content->name + " (" + rootName + ")";
    plan.minutes =
        std::clamp(content->minutes.value_or(kBadMultiTestMinutes), kMinMinutes, kMaxMinutes);
    return plan;
}

// Every station has ended its test and its final answer log is in: a
// station sends the log after its final result record, and over a slow link
// it may come seconds later.
bool everyoneFinished(const ResultGrid& grid, int expected, const std::string& exchangeDir) {
    if (grid.resultCount() < std::max(expected, 1)) return false;
    for (int row = 1; row <= grid.resultCount(); ++row) {
        if (grid.object(0, row) == 0) return false;
        const ResultEntry* entry = grid.entry(row);
        if (entry && !fileExists(exchangeDir + answerLogName(entry->data))) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    auto options = parse(argc, argv);
    if (!options) {
        usage();
        return kExitUsage;
    }
    const Options& o = *options;
    TerminalMessages messages;
    messages.keepCrashed = !o.discardCrashed;
    auto plan = isMultiTestFileName(o.test) ? planMultiTest(o, messages) : planTest(o, messages);
    if (!plan) return kExitBadInput;
    makeDirs(o.data);

    RealPacer pacer;
    g_pacer = &pacer;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    // The running-test table shared with other server copies of this user;
    // a private one when the shared folder cannot be used.
    std::unique_ptr<platform::ActiveTestsTable> shared;
    std::unique_ptr<RunningTestTable> table;
    std::string runtimeError;
    std::string runtime = platform::defaultRuntimeDir();
    if (platform::prepareRuntimeDir(runtime, &runtimeError)) {
        shared = std::make_unique<platform::ActiveTestsTable>(runtime, messages);
        if (shared->open()) table = std::make_unique<platform::SharedRunningTestTable>(*shared);
    }
    if (!table) table = std::make_unique<LocalTestTable>();
    // Like the server program, each copy takes an instance number, the
    // default session number of its run.
    std::optional<platform::InstanceNumber> instance;
    int session = o.session;
    if (session < 0) {
        session = 0;
        if (runtimeError.empty()) {
            instance.emplace(runtime);
            if (instance->take(messages)) session = instance->value();
        }
    }

    recoverCrashProtocols(o.data, session, withSlash(o.data) + kResultsDatabaseName, messages);

    // The main window's question panel: the test's count, or the
    // multi-test's totals.
    SelectionPanel panel;
    if (plan->multiTest) {
        panel.setMultiTest(true);
        panel.applyMultiTestTotals(plan->questions, plan->chosen);
    } else {
        panel.setUpForTest(plan->questions, o.count, plan->minutes);
    }
    StdRandom random;
    RunEnvironment env(pacer, messages, *table, nullptr, random);
    env.exchangeDir = o.exchange;
    env.exchangeKey = exchangeKey();
    env.dataFolder = withSlash(o.data);
    RunRequest request;
    request.session = session;
    request.testDir = plan->testDir;
    request.title = plan->title;
    request.runTitle = plan->runTitle;
    request.minutes = o.minutes > 0 ? o.minutes : plan->minutes;
    request.questionCount = panel.count();
    request.multiTest = plan->multiTest;
    request.restrictions = Restrictions::fromValues(-1, false, true, true, true);
    request.restrictions.stopRegistration = o.stopRegistration;
    request.fullArchive = true;
    request.archiveDir = withSlash(o.data) + "DB/";
    request.xlsArchive = true;
    request.xlsDir = withSlash(o.data) + "DBXLS/";

    std::unique_ptr<TcpListener> listener;
    auto run = RunSession::start(env, request);
    if (!run) return kExitBadInput;
    if (o.tcpPort >= 0) {
        ListenerHooks hooks{[&] { return env.exchangeDir; }, [&] { return table->readAll(); },
                            nullptr, nullptr};
        // Refused records, once per reason and station.
        hooks.problem = [](const std::string& line) {
            std::cerr << "Обмен: " << u8(line) << std::endl;
        };
        listener = std::make_unique<TcpListener>(std::move(hooks));
        if (!listener->open(o.tcpPort)) {
            std::cerr << "Не удалось открыть TCP-соединение (порт " << o.tcpPort << ").\n";
            run->close(true);
            return kExitBadInput;
        }
        std::cout << "TCP: порт " << listener->port() << std::endl;
    }
    std::cout << (plan->multiTest ? "Мультитест «" : "Тест «") << u8(plan->title) << "», сессия "
              << session << ", вопросов: " << panel.count() << ", время: " << request.minutes
              << " мин\nКаталог обмена: " << u8(o.exchange) << "\nОжидание регистраций..."
              << std::endl;

    // What keeps the results from being safe, when it changes.
    std::string problemShown;
    auto showProblem = [&] {
        if (run->storageProblem() == problemShown) return;
        problemShown = run->storageProblem();
        if (!problemShown.empty()) std::cerr << "Внимание: " << u8(problemShown) << std::endl;
    };

    // Registration. The list is kept sorted, so a newcomer may land anywhere
    // in it: each pupil is printed once, when first seen.
    const Millis registerEnd = pacer.now() + Millis(1000LL * o.registerSeconds);
    std::set<std::string> shown;
    while (!pacer.closing()) {
        run->poll();
        showProblem();
        const auto& reg = run->registrations();
        for (const auto& entry : reg)
            if (shown.insert(entry).second) std::cout << "  + " << u8(entry) << std::endl;
        if (static_cast<int>(reg.size()) >= o.waitStations || pacer.now() >= registerEnd) break;
        pacer.pause(Millis(500));
    }
    const int registered = static_cast<int>(run->registrations().size());

    // The test.
    // As the server program does: every station draws its own share of
    // each group of the package.
    run->startTest([&] {
        return buildRunQuestionList(panel, plan->testDir, plan->title, o.root, plan->subTests,
                                    false, random, messages);
    });
    std::cout << "Тест начат, зарегистрировано: " << registered << std::endl;
    const int limit = o.limitSeconds > 0 ? o.limitSeconds : request.minutes * 60 + 60;
    const Millis start = pacer.now();
    Millis longestPoll{0};
    // Once everyone is done the listener stays a little longer, so that no
    // station is left retrying a record against a closed port.
    bool allDone = false;
    Millis doneSince{0};
    while (!pacer.closing()) {
        pacer.pause(kPollPeriod);
        const Millis pollStart = pacer.now();
        run->poll();
        longestPoll = std::max(longestPoll, pacer.now() - pollStart);
        showProblem();
        int seconds = static_cast<int>((pacer.now() - start).count() / 1000);
        printTable(run->monitor()->grid(), seconds);
        if (seconds >= limit) break;
        if (!everyoneFinished(run->monitor()->grid(), registered, withSlash(o.exchange))) {
            allDone = false;
            continue;
        }
        if (!allDone) doneSince = pacer.now();
        allDone = true;
        if (pacer.now() - doneSince >= Millis(1000LL * o.graceSeconds)) break;
    }

    const auto report = run->resultsReport();
    run->close();
    if (listener) listener->close();
    std::cout << "\nРезультаты:\n";
    for (const auto& line : report) std::cout << u8(line) << "\n";
    std::cout << "\nСамый долгий опрос: " << longestPoll.count()
              << " мс, память сервера: " << peakMemoryKb() << " КБ\n";
    std::cout << "База результатов: " << u8(withSlash(o.data) + kResultsDatabaseName) << "\n";
    if (!run->storedWebPage().empty())
        std::cout << "Веб-страница: " << run->storedWebPage() << "\n";
    if (!run->storedWorkbook().empty())
        std::cout << "Таблица Excel: " << cp1251ToUtf8(run->storedWorkbook()) << "\n";
    std::cout.flush();
    if (!run->resultsStored()) {
        std::cerr << "Результаты не сохранены в базе данных; файлы станций оставлены в каталоге "
                     "обмена, протокол тестирования — в папке данных.\n";
        return kExitBadInput;
    }
    return kExitOk;
}
