// quizsim: plays N pupils' stations against a real server, in directory or
// TCP mode, through the station's own program flow. Each station has its own
// prefix and surname and answers as told (accuracy, pace, "Отвечу потом",
// giving up, running out of time); at the end every station prints what it
// did and the score it expects.

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "behaviour.h"
#include "cp1251.h"
#include "disk_path.h"
#include "file_util.h"
#include "flow/station_flow.h"
#include "key_xor_crypt.h"
#include "messages.h"
#include "pacer.h"
#include "random_source.h"
#include "registration/registration.h"
#include "startup/station_settings.h"
#include "testing/test_run.h"
#include "text_util.h"

using namespace quizora;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct Options {
    std::string dir;
    std::string host;
    int port = 0;
    int stations = 1;
    std::string title;         // the test to take; the first listed when empty
    double accuracy = 0.8;     // chance of a right answer
    int paceMs = 300;          // real time between answers
    int secondsPerAnswer = 5;  // test-clock seconds each answer takes
    double laterRate = 0.0;    // chance of "Отвечу потом" when allowed
    int giveUp = 0;            // the last K stations stop half-way
    int timeOut = 0;           // the K before them run out of time half-way
    int lateMs = 0;            // every station waits this long before it registers
    std::uint32_t seed = 1;
    std::string prefix = "SIM";
    std::string surname = "Ученик";
    int registerWaitSeconds = 60;
    int leaves = 0;  // times each pupil leaves the test window
    // Each station keeps the journal of its test in a folder of its own
    // below this one, and a station started again continues its test.
    std::string journalDir;
    // The process is killed (SIGKILL) once a station has given this many
    // answers: a crash in the middle of a test.
    int killAfter = -1;
};

void usage() {
    std::cerr << "Использование: quizsim (--dir КАТАЛОГ | --tcp АДРЕС:ПОРТ) [параметры]\n"
                 "  --stations N        число станций (1)\n"
                 "  --title ТЕКСТ       название теста (по умолчанию первый в списке)\n"
                 "  --accuracy P        доля верных ответов, 0..1 (0.8)\n"
                 "  --pace MS           пауза между ответами, мс (300)\n"
                 "  --answer-seconds S  секунд тестового времени на ответ (5)\n"
                 "  --later P           доля нажатий «Отвечу потом» (0)\n"
                 "  --give-up K         K последних станций прекращают тест на середине\n"
                 "  --time-out K        K станций перед ними не успевают ответить\n"
                 "  --late MS           задержка перед регистрацией, мс (0)\n"
                 "  --seed S            начальное число случайных решений (1)\n"
                 "  --prefix ИМЯ        имя компьютера станций (SIM)\n"
                 "  --surname ТЕКСТ     фамилия (к ней добавляется номер станции)\n"
                 "  --register-wait S   ждать появления теста не дольше S секунд (60)\n"
                 "  --leave K           K раз уйти из окна теста (на время одного ответа)\n"
                 "  --journal-dir DIR   журналы тестов станций; станция, запущенная снова,\n"
                 "                      продолжает начатый тест\n"
                 "  --kill-after K      процесс убивает себя (SIGKILL) после K ответов станции\n";
}

std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) return std::nullopt;
        std::string v = argv[++i];
        try {
            if (a == "--dir") {
                o.dir = textPath(v);
            } else if (a == "--tcp") {
                auto colon = v.rfind(':');
                if (colon == std::string::npos) return std::nullopt;
                o.host = v.substr(0, colon);
                o.port = std::stoi(v.substr(colon + 1));
            } else if (a == "--stations") {
                o.stations = std::stoi(v);
            } else if (a == "--title") {
                o.title = utf8ToCp1251(v);
            } else if (a == "--accuracy") {
                o.accuracy = std::stod(v);
            } else if (a == "--pace") {
                o.paceMs = std::stoi(v);
            } else if (a == "--answer-seconds") {
                o.secondsPerAnswer = std::stoi(v);
            } else if (a == "--later") {
                o.laterRate = std::stod(v);
            } else if (a == "--give-up") {
                o.giveUp = std::stoi(v);
            } else if (a == "--time-out") {
                o.timeOut = std::stoi(v);
            } else if (a == "--late") {
                o.lateMs = std::stoi(v);
            } else if (a == "--seed") {
                o.seed = static_cast<std::uint32_t>(std::stoul(v));
            } else if (a == "--prefix") {
                o.prefix = textPath(v);
            } else if (a == "--register-wait") {
                o.registerWaitSeconds = std::stoi(v);
            } else if (a == "--leave") {
                o.leaves = std::max(0, std::stoi(v));
            } else if (a == "--journal-dir") {
                o.journalDir = textPath(v);
            } else if (a == "--kill-after") {
                o.killAfter = std::stoi(v);
            } else if (a == "--surname") {
                o.surname = v;
            } else {
                return std::nullopt;
            }
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    if (o.dir.empty() == o.host.empty() || o.stations < 1) return std::nullopt;
    return o;
}

// Boxes go to a per-station list; questions are answered Yes (keep trying
// the server, really stop the test).
class StationMessages : public Messages {
public:
    void error(const std::string& text) override { add(text); }
    void warning(const std::string& text) override { add(text); }
    void info(const std::string& text) override { add(text); }
    bool ask(const std::string& text) override {
        add(text);
        return true;
    }
    Reply askCancel(const std::string& text) override {
        add(text);
        return Reply::Yes;
    }
    std::vector<std::string> lines;

private:
    void add(const std::string& text) {
        std::lock_guard lock(m_mutex);
        lines.push_back(text);
    }
    std::mutex m_mutex;
};

enum class Plan { Finish, GiveUp, TimeOut };

struct StationReport {
    std::string surname;
    std::string prefix;
    bool registered = false;
    bool finished = false;
    int answered = 0;
    int questions = 0;
    int later = 0;
    int leaves = 0;
    long long awaySeconds = 0;
    int extraMinutes = 0;
    long long expectedPoints = 0;
    int expectedScore = 0;
    int score = 0;
    int mark = 0;
    // The package numbers ("0.", "1.", ...) of the questions the station
    // kept, in ascending order: which share of each group it took.
    std::vector<int> asked;
    std::string ending;
    std::vector<std::string> messages;
};

// A station without a screen: the windows keep only what the report needs.
class SimWindows : public cln::StationWindows {
public:
    void showRegistration(cln::Registration& r) override { m_registration = &r; }
    void refreshRegistration() override {
        if (m_registration) status = m_registration->status();
    }
    void closeRegistration() override { m_registration = nullptr; }
    void createTestWindow(const cln::TestWindowModes&) override {}
    void showTest(cln::TestRun&) override {}
    void refreshTest() override {}
    void hideTest() override {}
    void showEndWindow(const cln::EndWindowModel&) override {}
    void showTransferNotice() override {}
    void hideTransferNotice() override {}
    void showLogWindow(bool) override {}
    void bringForward() override {}
    void programEnds() override { m_registration = nullptr; }
    void showPicture(const cln::Illustration&) override {}
    void showDefaultPicture() override {}
    void playSound(const std::string&) override {}
    void hideSound() override {}

    // The registration window's last status text.
    std::string status;

private:
    cln::Registration* m_registration = nullptr;
};

StationReport runStation(const Options& o, int index, Plan plan, RealPacer& pacer) {
    StationReport report;
    report.surname = utf8ToCp1251(o.surname) + " " + std::to_string(index + 1);
    StationMessages messages;
    StdRandom random(o.seed * 7919u + static_cast<std::uint32_t>(index));
    std::mt19937 decide(o.seed * 104729u + static_cast<std::uint32_t>(index));
    std::uniform_real_distribution<double> chance(0.0, 1.0);

    cln::StationSettings settings;
    settings.exchangeKey = exchangeKey();
    settings.shuffle = true;
    if (o.dir.empty()) {
        settings.tcpConnect = true;
        settings.serverAddress = o.host;
        settings.tcpPort = o.port;
    } else {
        settings.exchangeDir = withSlash(o.dir);
    }
    const auto started = std::chrono::system_clock::now().time_since_epoch();
    report.prefix =
        o.prefix + std::to_string(index + 1) + "@" +
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(started).count() %
                       86400000);
    // Many stations share this process: no single-copy lock.
    SimWindows windows;
    const std::string journals = o.journalDir.empty() ? std::string()
                                                      : withSlash(o.journalDir) + "station" +
                                                            std::to_string(index + 1) + "/";
    cln::StationFlow flow(
        cln::StationStart{{}, [&] { return report.prefix; }, [&] { return settings; }, journals},
        cln::FlowServices{pacer, messages, random}, windows);
    if (o.lateMs > 0) pacer.pause(Millis(o.lateMs));
    if (!flow.start()) {
        report.ending = "станция не запустилась";
        report.messages = messages.lines;
        return report;
    }

    // A test continued from the journal is on screen already.
    const bool continued = flow.stage() == cln::FlowStage::Test;
    // Wait for the test to be listed, then register.
    const Millis until = pacer.now() + Millis(1000LL * o.registerWaitSeconds);
    int chosen = continued ? 0 : -1;
    while (!continued && !pacer.closing() && pacer.now() < until) {
        flow.refreshList();
        const auto& entries = flow.registration()->tests().entries();
        for (int i = 0; i < static_cast<int>(entries.size()); ++i)
            if (o.title.empty() || entries[i].title == o.title) chosen = i;
        if (chosen >= 0) break;
        pacer.pause(Millis(200));
    }
    if (chosen < 0) {
        report.ending = "тест не найден";
        report.messages = messages.lines;
        return report;
    }
    if (!continued) flow.selectTest(chosen);
    if (!continued && flow.registerPupil(report.surname) != cln::RegisterResult::Registered) {
        report.ending = "регистрация не удалась: " + cp1251ToUtf8(windows.status);
        report.messages = messages.lines;
        return report;
    }
    report.registered = true;
    cln::TestRun& run = *flow.test();
    for (const auto& line : run.setup().questions)
        report.asked.push_back(strToIntDef(std::string_view(line).substr(0, line.find('.')), -1));
    std::sort(report.asked.begin(), report.asked.end());
    report.questions = run.questionCount();
    const int half = std::max(1, report.questions / 2);

    report.answered = run.answeredCount();
    // Points of the answers given before the station stopped.
    const auto& given = run.records().resultLines();
    for (std::size_t i = 2; i < given.size(); ++i)
        report.expectedPoints += strToIntDef(given[i], 0);
    int putOffHere = 0;
    // The test clock runs in test seconds, each answer taking its share.
    while (run.running() && !pacer.closing()) {
        // With a journal the pupil decides the same at the same answer,
        // whether or not the station was started again on the way.
        if (!journals.empty())
            decide.seed(o.seed * 104729u + static_cast<std::uint32_t>(index) +
                        7919u * static_cast<std::uint32_t>(run.answeredCount()) +
                        31u * static_cast<std::uint32_t>(putOffHere));
        pacer.pause(Millis(o.paceMs));
        // The pupil looks elsewhere while this answer's time passes.
        const bool away = run.leaveCount() < o.leaves;
        if (away) run.windowLeft();
        for (int s = 0; s < o.secondsPerAnswer && run.running(); ++s) flow.clockTick();
        if (away) run.windowReturned();
        if (!run.running()) break;
        if (plan == Plan::GiveUp && report.answered >= half) {
            flow.closeTest();  // the pupil confirms
            break;
        }
        if (plan == Plan::TimeOut && report.answered >= half) {
            while (run.running()) flow.clockTick();
            break;
        }
        if (run.canPutOff() && o.laterRate > 0 && chance(decide) < o.laterRate) {
            flow.later();
            ++report.later;
            ++putOffHere;
            continue;
        }
        AnswerState state;
        const bool right = sim::makeAnswer(run.current(), chance(decide) < o.accuracy, state);
        if (flow.answer(state) == cln::RunOutcome::Refused) continue;
        ++report.answered;
        putOffHere = 0;
        if (right) report.expectedPoints += 100;
        if (o.killAfter >= 0 && report.answered >= o.killAfter) {
            std::cout.flush();
            ::raise(SIGKILL);
        }
    }
    report.finished = !run.running();
    switch (run.endReason()) {
        case cln::EndReason::AllAnswered:
            report.ending = "тест завершен";
            break;
        case cln::EndReason::TimeUp:
            report.ending = "закончилось время";
            break;
        case cln::EndReason::Stopped:
            report.ending = "прекратил тест";
            break;
        default:
            report.ending = "не закончен";
    }
    report.expectedScore =
        report.questions > 0
            ? static_cast<int>(std::min<long long>(100, report.expectedPoints / report.questions))
            : 0;
    report.leaves = run.leaveCount();
    report.awaySeconds = run.awaySeconds();
    report.extraMinutes = run.extraMinutes();
    report.score = run.totals().score;
    report.mark = run.totals().mark;
    report.messages = messages.lines;
    return report;
}

}  // namespace

int main(int argc, char** argv) {
    auto options = parse(argc, argv);
    if (!options) {
        usage();
        return kExitUsage;
    }
    const Options& o = *options;
    std::vector<StationReport> reports(static_cast<std::size_t>(o.stations));
    std::vector<std::thread> threads;
    std::vector<std::unique_ptr<RealPacer>> pacers;
    for (int i = 0; i < o.stations; ++i) {
        Plan plan = Plan::Finish;
        if (i >= o.stations - o.giveUp)
            plan = Plan::GiveUp;
        else if (i >= o.stations - o.giveUp - o.timeOut)
            plan = Plan::TimeOut;
        pacers.push_back(std::make_unique<RealPacer>());
        threads.emplace_back([&, i, plan] { reports[i] = runStation(o, i, plan, *pacers[i]); });
    }
    for (auto& t : threads) t.join();

    int failed = 0;
    for (const auto& r : reports) {
        std::cout << cp1251ToUtf8(r.surname) << " [" << r.prefix << "]: " << r.ending
                  << ", ответов " << r.answered << " из " << r.questions << ", потом " << r.later
                  << ", ожидаемый результат " << r.expectedScore << ", результат станции "
                  << r.score << ", отметка " << r.mark << ", вопросы пакета";
        for (int n : r.asked) std::cout << " " << n;
        if (r.leaves > 0)
            std::cout << ", ушёл из окна теста " << r.leaves << " раз(а), " << r.awaySeconds
                      << " с";
        if (r.extraMinutes > 0) std::cout << ", добавлено " << r.extraMinutes << " мин";
        std::cout << "\n";
        for (const auto& m : r.messages) std::cout << "    сообщение: " << cp1251ToUtf8(m) << "\n";
        if (!r.registered || !r.finished || r.score != r.expectedScore) ++failed;
    }
    std::cout << "Станций: " << o.stations << ", с расхождениями или без результата: " << failed
              << std::endl;
    return failed == 0 ? kExitOk : kExitFailed;
}
