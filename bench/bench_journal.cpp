// The station's journal. Targets: the journal write after an answer (it
// sits on the answer path) at most 2 ms median; a station started again to
// its first shown question at most 500 ms median. Sizes: a 40-question test
// half answered, and a 400-question one.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "cp1251.h"
#include "exchange_names.h"
#include "file_util.h"
#include "flow/station_flow.h"
#include "flow_fixture.h"
#include "ini_file.h"
#include "journal/journal.h"
#include "journal/run_check.h"
#include "journal/run_journal.h"
#include "key_xor_crypt.h"
#include "marks_scale.h"
#include "messages.h"
#include "pacer.h"
#include "random_source.h"

namespace {

using namespace quizora;
using namespace quizora::cln;

const std::string kCode = "\x21\x42\x63\x84\xA5\xC6\xE7\x08\x29\x4A";
// The session number used for the setup, the announcement name and the journal file name alike.
constexpr int kSession = 7;

// A temporary root per tag and process id, with net and journal subfolders, removed with its
// contents when the object is destroyed.
class Folder {
public:
    explicit Folder(const std::string& tag) {
        m_root = (std::filesystem::temp_directory_path() /
                  ("quizora-bench-journal-" + tag + "-" + std::to_string(::getpid())))
                     .string() +
                 "/";
        std::filesystem::create_directories(m_root + "net");
        std::filesystem::create_directories(m_root + "journal");
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    std::string net() const { return m_root + "net/"; }
    std::string journal() const { return m_root + "journal/"; }

private:
    std::string m_root;
};

// A question of the choosing kind with texts of a real test's length.
std::string question(int n) {
    // Six repeats of a sentence bring the text close to a real question's length. Of the four
    // answers, the second carries flag 1.
    std::string text = std::to_string(n) + ".";
    for (int i = 0; i < 6; ++i) text += std::string("Вопрос о законах движения тел "_cp);
    return text + "|||0|4|ответ один|0|ответ два|1|ответ три|0|ответ четыре|0|";
}

Journal halfDone(int questions, const std::string& server) {
    Journal j;
    j.server = server;
    j.prefix = "WORK3@4512037";
    TestSetup& s = j.setup;
    s.session = kSession;
    s.code = kCode;
    s.title = std::string("Физика, 9 класс"_cp);
    s.minutes = 45;
    s.surname = std::string("Иванов Пётр"_cp);
    s.restrictionWord = 255;
    s.restriction = Restriction::decode(255);
    s.marks = parseMarksLine("1|5|85|4|70|3|50|2|0|1|0|0|0");
    for (int i = 0; i < questions; ++i) s.questions.push_back(question(i));
    RunSnapshot& r = j.run;
    // Half answered: with 40 questions, 20 are answered and questions 20 to 39 stay in the queue.
    const int answered = questions / 2;
    r.queue.assign(s.questions.begin() + answered, s.questions.end());
    r.answered = answered;
    r.laterAllowance = 255;
    r.elapsed = 600;
    // 45 minutes times 60 gives 2700, the same unit as elapsed. Elapsed of 600 is then ten
    // minutes, matching the 10:00 result line.
    r.limit = 45 * 60;
    r.fontScale = 1;
    r.resultLines = {s.surname, "10:00"};
    r.logLines = {s.title, s.surname};
    // Each answered question adds one result line and five log lines, so 40 questions give 2 + 20
    // * 5 = 102 log lines and 400 give 1002.
    for (int i = 0; i < answered; ++i) {
        r.resultLines.push_back("100");
        r.logLines.push_back(question(i).substr(0, 200));
        r.logLines.push_back("  - (-)  ответ один");
        r.logLines.push_back("  + (+)  ответ два");
        r.logLines.push_back("  - (-)  ответ три");
        r.logLines.push_back("  - (-)  ответ четыре");
    }
    // The random state comes from a generator seeded with 5, so the restored run draws the same
    // way every time.
    r.randomState = StdRandom(5).state();
    return j;
}

void BM_JournalWriteAfterAnswer(benchmark::State& state) {
    Folder folder("write");
    // range(0) is the question count, 40 or 400. The server string names the net folder.
    const Journal j = halfDone(static_cast<int>(state.range(0)), "dir:" + folder.net());
    RunJournal journal(folder.journal(), j.server, j.prefix, j.setup);
    RunSnapshot run = j.run;
    for (auto _ : state) {
        // Elapsed changes each time, so every save has new content.
        ++run.elapsed;
        journal.save(run);
        if (!journal.lastSaveOk()) state.SkipWithError("journal not written");
    }
    // The label gives the encoded size of the starting journal and is set after the timed loop.
    state.SetLabel(std::to_string(encodeJournal(j).size()) + " bytes");
}
// Real time is used because file writing is part of the cost. Seven repetitions reported only as
// aggregates give the median that the target is stated for.
BENCHMARK(BM_JournalWriteAfterAnswer)
    ->Arg(40)
    ->Arg(400)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// Program start with a journal of an announced run to the first question on
// screen: journals listed and read, the run checked in the folder, the pupil
// says Yes, the run restored and both records sent.
void BM_ResumeToFirstQuestion(benchmark::State& state) {
    Folder folder("resume");
    const std::string ini = "[General]\r\nNetDir=" + folder.net() + "\r\n";
    const StationSettings settings = readStationSettings(IniFile::fromBytes(ini));
    // The announcement for this session is written enciphered into the net folder with code, title
    // and minutes, so the resumed run finds itself announced.
    writeEncipheredFile(exchangeKey(), std::nullopt,
                        {kCode, std::string("Физика, 9 класс"_cp), "45"},
                        folder.net() + announcementName(kSession), nullptr);
    // The server is taken from the same settings the flow reads, so the journal matches this
    // station.
    const Journal j = halfDone(static_cast<int>(state.range(0)), journalServerOf(settings));
    const std::string bytes = encodeJournal(j);
    const std::string path = folder.journal() + journalFileName(j.prefix, kSession, 0);
    for (auto _ : state) {
        state.PauseTiming();
        // Rewritten untimed before each iteration, so every start reads the same journal bytes.
        writeJournalFile(path, bytes);
        state.ResumeTiming();
        VirtualPacer pacer;
        RecordingMessages messages;
        // Every question asked gets true, the pupil's Yes to continuing.
        messages.defaultAnswer = true;
        StdRandom random(1);
        quizora::testing::RecordingWindows windows;
        StationFlow flow(StationStart{{},
                                      [] { return std::string("WORK3@1"); },
                                      [&] { return settings; },
                                      folder.journal()},
                         FlowServices{pacer, messages, random}, windows);
        flow.start();
        // A start that does not reach a running test marks the benchmark as failed.
        if (flow.stage() != FlowStage::Test || !flow.test()->running())
            state.SkipWithError("not continued");
        benchmark::DoNotOptimize(flow.test()->current().lines);
    }
}
BENCHMARK(BM_ResumeToFirstQuestion)
    ->Arg(40)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

}  // namespace
