// The station's journal: what is written is read back whole; a file cut
// short or changed anywhere is refused cleanly, never half read; old
// journals go after a week.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "../temp_dir.h"
#include "cp1251.h"
#include "file_util.h"
#include "journal/journal.h"
#include "journal/run_journal.h"
#include "key_xor_crypt.h"
#include "line_mask.h"
#include "marks_scale.h"

using namespace quizora;
using namespace quizora::cln;
using quizora::testing::TempDir;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// Fills every field with values chosen to stress the format. The code, title, surname and a log
// line carry line breaks, backslashes and '=' that a line-based file must escape. The run values
// agree with one another as ConsistentFilesOnlyAreTaken requires.
Journal sampleJournal() {
    Journal j;
    j.server = journalServer(false, "/srv/net/", 0);
    j.prefix = "WORK1@45120377";
    j.savedAt = 1'800'000'000;
    j.sequence = 12;
    TestSetup& s = j.setup;
    s.session = 3;
    s.code = std::string("\x11\x22\x0A\x0D\\=\x66\x77\x01\x02\x03", 10);
    s.title = std::string("Арифметика = счёт"_cp);
    s.minutes = 15;
    s.surname = std::string("Иванов\\n Пётр"_cp);
    s.restrictionWord = 0x0E05;
    s.marks = parseMarksLine("1|5|85|4|70|3|50|2|0|1|0|0|0");
    s.questions = {"0.One|||0|3|a|0|b|1|c|0|", "1.M|||5|2|a&#&1|0|b&#&2|0|",
                   std::string("2.Сколько?|||2|1|4|0|"_cp), "3.Typed|||3|1|x\\|y|0|"};
    RunSnapshot& r = j.run;
    r.queue = {s.questions[1], s.questions[3]};
    r.position = 1;
    r.answered = 2;
    r.laterAllowance = 4;
    r.elapsed = 125;
    r.limit = 1080;
    r.fontScale = 3;
    r.resultLines = {s.surname, "02:05", "100", "0"};
    r.logLines = {s.title,
                  s.surname,
                  "0.One",
                  "  + (+)  b",
                  "2.Q",
                  "  5 (4)  неверно",
                  "line with\r\nbreak and \\ slash"};
    r.randomState = "1 2 3 4 5";
    r.leaveCount = 2;
    r.awaySeconds = 47;
    r.extraMinutes = 3;
    r.resumeCount = 1;
    return j;
}

TEST(Journal, RoundTripKeepsEveryValue) {
    const Journal j = sampleJournal();
    const std::string bytes = encodeJournal(j);
    const JournalRead read = decodeJournal(bytes);
    ASSERT_TRUE(read.journal) << read.problem;
    EXPECT_EQ(*read.journal, j);
    // Beyond plain equality, the read key must be the one keyFromSessionCode gives for the written
    // code, and the restriction must come out as these values.
    EXPECT_EQ(read.journal->setup.key, keyFromSessionCode(j.setup.code));
    EXPECT_EQ(read.journal->setup.restriction.laterAllowance, 5);
    EXPECT_TRUE(read.journal->setup.restriction.strict == false);
    // Nothing of the answers reads in the clear.
    EXPECT_THAT(bytes, Not(HasSubstr("One")));
    EXPECT_THAT(bytes, Not(HasSubstr("(+)")));
}

TEST(Journal, EveryCutAndEveryFlippedByteIsRefusedWhole) {
    const Journal j = sampleJournal();
    const std::string bytes = encodeJournal(j);
    // Every proper prefix, from empty to one byte short, must be refused with a stated problem and
    // never read as a partial journal.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        const JournalRead read = decodeJournal(std::string_view(bytes).substr(0, cut));
        EXPECT_FALSE(read.journal) << "cut at " << cut;
        EXPECT_THAT(read.problem, Not(IsEmpty())) << "cut at " << cut;
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // Three masks per byte flip the lowest bit, the highest bit and all eight bits.
        for (unsigned char flip : {0x01, 0x80, 0xFF}) {
            std::string bad = bytes;
            bad[at] = static_cast<char>(static_cast<unsigned char>(bad[at]) ^ flip);
            const JournalRead read = decodeJournal(bad);
            // A change the digest cannot see does not exist here: either the
            // same journal or a refusal.
            if (read.journal)
                EXPECT_EQ(*read.journal, j) << "byte " << at;
            else
                EXPECT_THAT(read.problem, Not(IsEmpty())) << "byte " << at;
        }
    }
}

// Well-formed files (right length and digest) whose values cannot make a
// run: refused, never a crash or a run out of its bounds.
TEST(Journal, ConsistentFilesOnlyAreTaken) {
    struct Case {
        const char* what;
        // A plain function pointer: the spoiling lambdas capture nothing, so they convert to it.
        void (*spoil)(Journal&);
    };
    const Case cases[] = {
        {"position past the queue", [](Journal& j) { j.run.position = 2; }},
        {"answers and queue disagree", [](Journal& j) { j.run.answered = 1; }},
        {"result record short", [](Journal& j) { j.run.resultLines.pop_back(); }},
        {"no prefix", [](Journal& j) { j.prefix.clear(); }},
        {"no code", [](Journal& j) { j.setup.code.clear(); }},
        {"no questions",
         [](Journal& j) {
             // Queue, answers and result record are cut to match, so the missing questions are the
             // only fault.
             j.setup.questions.clear();
             j.run.queue.clear();
             j.run.answered = 0;
             j.run.resultLines.resize(2);
         }},
    };
    // Each spoiled journal goes through encodeJournal, so its length and digest are right and only
    // the value checks can refuse it.
    for (const auto& c : cases) {
        Journal j = sampleJournal();
        c.spoil(j);
        EXPECT_FALSE(decodeJournal(encodeJournal(j)).journal) << c.what;
    }
    // Values out of range, written by hand with a right digest.
    const std::vector<std::string> badValues = {"font=0",     "font=31",    "later=256",
                                                "elapsed=-1", "position=x", "session=99999999999",
                                                "bad\\q"};
    const Journal j = sampleJournal();
    // Setup and run parts are encoded apart so that a hand-written line can be added to the run
    // part before journalBytes wraps them.
    const std::string setupPart = encodeJournalSetup(j.server, j.prefix, j.setup);
    const std::string runPart = encodeJournalRun(1, 1, j.run);
    // The wrapping alone must be accepted, so each refusal below comes from the added line.
    ASSERT_TRUE(decodeJournal(journalBytes(setupPart, runPart)).journal);
    for (const auto& value : badValues) {
        std::string line = value;
        // Scrambled before it is added, so the line goes through the same unscrambling as the run
        // part's other lines.
        scrambleInPlace(line);
        EXPECT_FALSE(decodeJournal(journalBytes(setupPart, runPart + line + "\n")).journal)
            << value;
    }
}

TEST(Journal, ForeignAndOversizedFilesAreRefused) {
    EXPECT_FALSE(decodeJournal("").journal);
    EXPECT_FALSE(decodeJournal("hello\nworld\n").journal);
    std::string other = encodeJournal(sampleJournal());
    // Replaces the character after the first space, and the refusal must name the version.
    other.replace(other.find(' ') + 1, 1, "9");  // a later version
    EXPECT_THAT(decodeJournal(other).problem, HasSubstr("версия"));
    // One byte over kMaxJournalBytes is refused whatever it holds.
    EXPECT_FALSE(decodeJournal(std::string(kMaxJournalBytes + 1, 'x')).journal);
}

TEST(Journal, FileNamesKeepToSafeCharacters) {
    // Each character outside the kept set becomes '_'. In "../a b", the two dots, the slash and
    // the blank give "___a_b", while letters, digits and '@' stay.
    EXPECT_EQ(journalFileName("WORK1@45120377", 3, 0), "WORK1@45120377.3.0.jnl");
    EXPECT_EQ(journalFileName("../a b", 12, 1), "___a_b.12.1.jnl");
}

TEST(RunJournal, SavesReplacesAndGoesWhenFinished) {
    TempDir dir;
    const Journal j = sampleJournal();
    // The folder a/b/ does not exist yet, and the clock lambda fixes savedAt at 77.
    RunJournal journal(dir.path() + "a/b/", j.server, j.prefix, j.setup, [] { return 77; });
    journal.save(j.run);
    ASSERT_TRUE(journal.lastSaveOk());
    RunSnapshot later = j.run;
    later.elapsed = 200;
    journal.save(later);
    const JournalRead read = readJournalFile(journal.path());
    ASSERT_TRUE(read.journal) << read.problem;
    EXPECT_EQ(read.journal->run, later);
    EXPECT_EQ(read.journal->savedAt, 77);
    // The two slots, the newer one first; no temporary file stays.
    ASSERT_EQ(listJournals(dir.path() + "a/b/").size(), 2u);
    // sequence counts saves, so the second save reads back as 2.
    EXPECT_EQ(read.journal->sequence, 2);
    for (const auto& file : listJournals(dir.path() + "a/b/")) {
        const JournalRead slot = readJournalFile(file.path);
        ASSERT_TRUE(slot.journal);
        EXPECT_EQ(slot.journal->run, slot.journal->sequence == 2 ? later : j.run);
    }
    EXPECT_EQ(listFiles(dir.path() + "a/b/").size(), 2u);
    // A journal made again for the run (a continued test) writes over the
    // older slot first.
    RunJournal again(dir.path() + "a/b/", j.server, j.prefix, j.setup, [] { return 78; });
    RunSnapshot third = later;
    third.elapsed = 300;
    again.save(third);
    // The new object continues the sequence at 3 and takes the older slot, so the first object's
    // latest file still holds later.
    EXPECT_NE(again.path(), journal.path());
    EXPECT_EQ(readJournalFile(journal.path()).journal->run, later);
    EXPECT_EQ(readJournalFile(again.path()).journal->sequence, 3);
    // finished removes both slots and leaves the folder empty.
    again.finished();
    EXPECT_TRUE(listFiles(dir.path() + "a/b/").empty());
}

TEST(RunJournal, OldJournalsAreRemovedAfterAWeek) {
    TempDir dir;
    const auto now = std::chrono::system_clock::now();
    // Writes a file and backdates both its access and modification times by age.
    auto make = [&](const std::string& name, std::chrono::hours age) {
        const std::string path = dir.path() + name;
        ASSERT_TRUE(writeFileAtomic(path, "x"));
        const auto t = std::chrono::system_clock::to_time_t(now - age);
        utimbuf times{t, t};
        ASSERT_EQ(::utime(path.c_str(), &times), 0);
    };
    make("fresh.1.jnl", std::chrono::hours(1));
    make("six-days.2.jnl", std::chrono::hours(24 * 6));
    make("eight-days.3.jnl", std::chrono::hours(24 * 8));
    // A non-journal file is kept however old, and journals under declined/ follow the same
    // one-week rule.
    make("other-file.txt", std::chrono::hours(24 * 30));
    ASSERT_TRUE(makeDir(dir.path() + "declined"));
    make("declined/kept.4.jnl", std::chrono::hours(24 * 6));
    make("declined/old.5.jnl", std::chrono::hours(24 * 8));
    removeOldJournals(dir.path(), now);
    EXPECT_TRUE(fileExists(dir.path() + "declined/kept.4.jnl"));
    EXPECT_FALSE(fileExists(dir.path() + "declined/old.5.jnl"));
    EXPECT_TRUE(fileExists(dir.path() + "fresh.1.jnl"));
    EXPECT_TRUE(fileExists(dir.path() + "six-days.2.jnl"));
    EXPECT_FALSE(fileExists(dir.path() + "eight-days.3.jnl"));
    EXPECT_TRUE(fileExists(dir.path() + "other-file.txt"));
    const auto listed = listJournals(dir.path());
    // Only the two top-level journals left are listed, newest first.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_THAT(listed[0].path, HasSubstr("fresh"));
}

// A journal the pupil chose not to continue leaves the folder that is
// offered, both slots under their own names and with their own times.
TEST(RunJournal, ADeclinedJournalIsSetAsideWhole) {
    TempDir dir;
    const Journal j = sampleJournal();
    const std::string folder = dir.path() + "journal/";
    RunJournal journal(folder, j.server, j.prefix, j.setup, [] { return 77; });
    journal.save(j.run);
    // Two saves of one run fill both slots, and the other prefix adds a third file.
    journal.save(j.run);
    RunJournal other(folder, j.server, "OTHER@1", j.setup, [] { return 77; });
    other.save(j.run);
    const auto written = listJournals(folder);
    ASSERT_EQ(written.size(), 3u);

    // Moves only the slots of this prefix and session; the other run's journal stays.
    ASSERT_TRUE(setJournalAside(folder, j.prefix, j.setup.session));
    const auto left = listJournals(folder);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].path, other.path());
    const auto aside = listJournals(folder + "declined/");
    ASSERT_EQ(aside.size(), 2u);
    for (const auto& file : aside) {
        const JournalRead read = readJournalFile(file.path);
        ASSERT_TRUE(read.journal) << read.problem;
        EXPECT_EQ(read.journal->prefix, j.prefix);
        const auto before = std::find_if(written.begin(), written.end(), [&](const JournalFile& w) {
            // "declined/" is nine characters, so dropping the folder plus nine from a moved path
            // leaves the name it had in the folder. Its written time must also be unchanged.
            return w.path.substr(folder.size()) == file.path.substr(folder.size() + 9);
        });
        ASSERT_NE(before, written.end()) << file.path;
        EXPECT_EQ(before->written, file.written);
    }
    // Nothing left to move is no failure.
    EXPECT_TRUE(setJournalAside(folder, j.prefix, j.setup.session));
}

}  // namespace
