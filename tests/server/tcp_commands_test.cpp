/*
 * Checks the exchange server's command handling without a network by calling runCommand or
 * serveCommand directly. Each test uses a fixture whose context points at a temporary folder and
 * reads the active-test table through a callback. The tests cover PING, LIST, FGET, FPUT and FDEL
 * replies, the log text each command records, the file-name rules and the size limits. An injected
 * reader and a VirtualPacer drive the retry path for a locked file. The file ends with direct
 * tests of the name, log-line and table helpers.
 */
#include "exchange/tcp_commands.h"

#include <gtest/gtest.h>

#include "active_tests.h"
#include "answer_check.h"
#include "exchange_names.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "quest.h"
#include "random_source.h"
#include "temp_dir.h"
#include "testing/question_view.h"
#include "testing/records.h"

namespace quizora::srv {
namespace {

// Both fixture rows and the enciphered log record use this code, so LIST must hand back a table
// that contains these separator bytes unchanged.
const std::string kCode = "\x01\x7C\x7E\xFF\x10\x20\x30\x40\x50\x60";  // holds "|" and "~"

class TcpCommandsTest : public ::testing::Test {
protected:
    // The table starts with runs 0 and 3, so only names ending in those run numbers are served.
    // The callback reads m_table each time it is called, so a test that reassigns m_table changes
    // what later commands see.
    TcpCommandsTest() {
        m_table = formatActiveTest({0, kCode, "Algebra", 20}) +
                  formatActiveTest({3, kCode, "Geometry", 15});
        m_context.exchangeDir = m_dir.path();
        m_context.activeTests = [this] { return m_table; };
    }

    // runCommand makes one attempt with no pacing, so a locked file comes back as openPending
    // instead of being retried.
    CommandReply run(std::string_view request) { return runCommand(request, m_context); }
    // replyTo is for requests that must get an immediate, final reply: it fails the test if
    // nothing is sent or if a file open is left pending.
    std::string replyTo(std::string_view request) {
        auto r = run(request);
        EXPECT_TRUE(r.send) << request;
        EXPECT_FALSE(r.openPending) << request;
        return r.body;
    }

    testing::TempDir m_dir;
    std::string m_table;
    CommandContext m_context;
};

// PING replies and logs "ACCP". Empty, truncated, unknown and lower-case requests get no reply at
// all.
TEST_F(TcpCommandsTest, PingAndUnknownCommands) {
    auto ping = run("PING");
    EXPECT_TRUE(ping.send);
    EXPECT_EQ(ping.body, "ACCP");
    EXPECT_EQ(ping.logged, "ACCP");
    for (std::string_view request : {"", "PIN", "HELO", "ping", "QUIZORA-IP"})
        EXPECT_FALSE(run(request).send) << request;
}

// LIST trims surrounding spaces and CR/LF from the table. A table that is empty after trimming is
// answered with "~".
TEST_F(TcpCommandsTest, ListGivesTheTableTrimmedOrTilde) {
    EXPECT_EQ(replyTo("LIST"), m_table);
    const std::string table = m_table;
    m_table = " \r\n" + table + "\r\n";
    EXPECT_EQ(replyTo("LIST"), table);
    for (const char* empty : {"", "  ", "\r\n"}) {
        m_table = empty;
        EXPECT_EQ(replyTo("LIST"), "~");
    }
}

TEST_F(TcpCommandsTest, GetServesTheRunFilesOfRunningTests) {
    // Giving the length explicitly keeps the zero byte inside the string, so the test shows file
    // content is sent as binary.
    const std::string announcement("\x05\x00\xFF announcement", 15);
    m_dir.write("srvready.0", announcement);
    m_dir.write("test.3", "package");
    m_dir.write("pic.BMP.3", "BM");
    m_dir.write("1_sound.wav.0", "RIFF");
    m_dir.write("Doc.Rtf.0", "{\\rtf1}");
    m_dir.write("photo.jpg.3", "JPEG");
    m_dir.write("anim.gif.0", "GIF89a");

    // The run suffixes 0 and 3 are both in the table. The media extensions are matched whatever
    // their letter case.
    auto r = run("FGETsrvready.0");
    EXPECT_EQ(r.body, "FILE" + announcement);
    // The sent file is logged under "FPUT" with its full path.
    EXPECT_EQ(r.logged, "FPUT" + m_dir.file("srvready.0"));
    EXPECT_EQ(replyTo("FGETtest.3"), "FILEpackage");
    EXPECT_EQ(replyTo("FGETpic.BMP.3"), "FILEBM");
    EXPECT_EQ(replyTo("FGET1_sound.wav.0"), "FILERIFF");
    EXPECT_EQ(replyTo("FGETDoc.Rtf.0"), "FILE{\\rtf1}");
    EXPECT_EQ(replyTo("FGETphoto.jpg.3"), "FILEJPEG");
    EXPECT_EQ(replyTo("FGETanim.gif.0"), "FILEGIF89a");
    EXPECT_EQ(replyTo("FGETtest.0"), "NOFL");  // a served name, but no such file
}

// Every name here, whether it is a traversal, a drive prefix, the settings file, a run missing
// from the table, a padded run number, another station's record, an unlisted extension, a
// directory, an embedded zero byte or a trailing CR, gets the same "NOFL" as a missing file.
TEST_F(TcpCommandsTest, GetRefusesEverythingElse) {
    m_dir.write("quizsrv.ini", "[General]");
    m_dir.write("test.5", "a run that is not in the table");
    m_dir.write("test.03", "leading zero");
    m_dir.write("WORK1@45120377.res.0", "another pupil's record");
    m_dir.write("WORK1@45120377.cli.0", "another pupil's registration");
    m_dir.write("prog.exe.0", "MZ");
    m_dir.write("srvready.0", "announcement");
    // A directory that carries a served media name must still be refused.
    std::filesystem::create_directory(m_dir.file("dir.bmp.0"));
    const std::string refused[] = {
        "..\\quizsrv.ini",
        "../quizsrv.ini",
        "quizsrv.ini",
        "",
        "sub/test.0",
        "sub\\test.0",
        "C:test.0",
        "..srvready.0",
        "test.5",
        "test.03",
        "test.",
        "WORK1@45120377.res.0",
        "WORK1@45120377.cli.0",
        "prog.exe.0",
        "dir.bmp.0",
        std::string("WORK1@45120377.res.0\0.bmp.0", 27),  // a zero byte would cut the path
        "srvready.0\r",
    };
    for (const auto& name : refused) EXPECT_EQ(replyTo("FGET" + name), "NOFL") << name;
}

// The reader always reports CannotOpen. A single runCommand attempt replies "FERR" with
// openPending set. serveCommand keeps retrying on the virtual clock until at least kFileOpenWait
// has passed, and stops before two further steps.
TEST_F(TcpCommandsTest, LockedFileIsRetriedForOneSecondThenFerr) {
    m_dir.write("test.0", "package");
    int calls = 0;
    m_context.reader = [&](const std::string&, std::string&) {
        ++calls;
        return net::FileOpen::CannotOpen;
    };
    auto once = run("FGETtest.0");
    EXPECT_TRUE(once.openPending);
    EXPECT_EQ(once.body, "FERR");

    VirtualPacer pacer;
    auto r = serveCommand("FGETtest.0", m_context, pacer);
    EXPECT_FALSE(r.openPending);
    EXPECT_EQ(r.body, "FERR");
    EXPECT_EQ(r.logged, "FERR");
    EXPECT_GE(pacer.now(), net::kFileOpenWait);
    EXPECT_LT(pacer.now(), net::kFileOpenWait + 2 * net::kFileOpenStep);
}

// The reader fails on calls 1 to 3 and reads the file on call 4. There is one pause of
// kFileOpenStep before each retry, so the virtual clock stops at exactly 3 steps.
TEST_F(TcpCommandsTest, FileReleasedWithinTheSecondIsServed) {
    m_dir.write("test.0", "package");
    int calls = 0;
    m_context.reader = [&](const std::string& path, std::string& content) {
        if (++calls < 4) return net::FileOpen::CannotOpen;
        return net::readFileToSend(path, content);
    };
    VirtualPacer pacer;
    EXPECT_EQ(serveCommand("FGETtest.0", m_context, pacer).body, "FILEpackage");
    EXPECT_EQ(pacer.now(), 3 * net::kFileOpenStep);
}

// TooLarge is final: the reply is "FERR" without a single pause.
TEST_F(TcpCommandsTest, FileTooLargeToSendIsFerrAtOnce) {
    m_dir.write("test.0", "package");
    m_context.reader = [](const std::string&, std::string&) { return net::FileOpen::TooLarge; };
    VirtualPacer pacer;
    EXPECT_EQ(serveCommand("FGETtest.0", m_context, pacer).body, "FERR");
    EXPECT_EQ(pacer.pauses, 0);
}

// FPUT stores every byte after the first "|" exactly, overwrites a longer old file completely, and
// replies and logs "FPUT".
TEST_F(TcpCommandsTest, PutWritesStationRecords) {
    // The data holds a second "|" and a zero byte, so the split must happen only at the first
    // separator and the write must not stop at zero.
    const std::string data = std::string("\x01\x02|\x00", 4) + std::string(36, 'x');
    ASSERT_EQ(data.size(), 40u);
    auto r = run("FPUTWORK1@45120377.res.3|" + data);
    EXPECT_EQ(r.body, "FPUT");
    EXPECT_EQ(r.logged, "FPUT");
    EXPECT_EQ(m_dir.read("WORK1@45120377.res.3"), data);

    m_dir.write("WORK1@45120377.log.3", "old and longer content");
    EXPECT_EQ(replyTo("FPUTWORK1@45120377.log.3|new"), "FPUT");
    EXPECT_EQ(m_dir.read("WORK1@45120377.log.3"), "new");

    // Accepted names include registrations, final records with numeric suffixes, dots and "@"
    // inside the station part, non-ASCII bytes and run 0.
    for (std::string name :
         {"WORK1@45120377.cli.0", "WORK1@45120377.res.3.0123", "WORK1@45120377.log.12.01804289383",
          "user.name@example@1.res.3", "\xCA\xCB\xC0\xD1\xD1-1@5.res.3", "PC@0.cli.0"}) {
        EXPECT_EQ(replyTo("FPUT" + name + "|r"), "FPUT") << name;
        // Read as the server reads: the Russian name is UTF-8 on disk.
        EXPECT_EQ(readFile(m_dir.path() + name), "r") << name;
    }
    // A request without "|" writes an empty record.
    EXPECT_EQ(replyTo("FPUTPC@1.res.0"), "FPUT");
    EXPECT_EQ(m_dir.read("PC@1.res.0"), "");

    // Nothing else is left in the folder: the temporary files are renamed.
    EXPECT_EQ(listDir(m_dir.path(), false).size(), 9u);
}

// Each refused name gets "FERR" and writes nothing. Afterwards the folder still holds only test.0,
// with its content intact.
TEST_F(TcpCommandsTest, PutRefusesAnythingButAStationRecord) {
    m_dir.write("test.0", "package");
    const std::string refused[] = {
        "",
        "test.0",
        "srvready.0",
        "pic.bmp.0",
        "quizsrv.ini",
        "..\\WORK1@1.res.0",
        "../WORK1@1.res.0",
        "sub/WORK1@1.res.0",
        "C:WORK1@1.res.0",
        "WO..RK1@1.res.0",
        "@1.res.0",
        "WORK1@.res.0",
        "WORK1@12a.res.0",
        "WORK1@12.res.",
        "WORK1@12.res.x",
        "WORK1@12.res.0.",
        "WORK1@12.res.0.1a",
        "WORK1@12.res.0.12.3",
        "WORK1@12.txt.0",
        "WORK1@12.res.0.bmp.0",
        "WO\x01RK1@1.res.0",
        std::string("WORK1\0@1.res.0", 14),
        "WORK1",
    };
    for (const auto& name : refused) {
        EXPECT_EQ(replyTo("FPUT" + name + "|data"), "FERR") << name;
    }
    EXPECT_EQ(m_dir.read("test.0"), "package");
    EXPECT_EQ(listDir(m_dir.path(), false).size(), 1u);
}

// The exchange folder does not exist, so the write fails and the reply is "FERR".
TEST_F(TcpCommandsTest, PutIntoAFolderThatCannotBeWrittenIsFerr) {
    m_context.exchangeDir = m_dir.file("missing/");
    EXPECT_EQ(replyTo("FPUTWORK1@1.res.0|data"), "FERR");
}

// FDEL removes only interim res or log records, meaning those without a final numeric suffix, and
// replies "FDEL". Deleting the same name again gives "NOFL".
TEST_F(TcpCommandsTest, DeleteRemovesOnlyInterimRecords) {
    m_dir.write("WORK1@45120377.res.3", "r");
    m_dir.write("WORK1@45120377.log.3", "l");
    EXPECT_EQ(replyTo("FDELWORK1@45120377.res.3"), "FDEL");
    EXPECT_EQ(replyTo("FDELWORK1@45120377.log.3"), "FDEL");
    EXPECT_FALSE(m_dir.exists("WORK1@45120377.res.3"));
    EXPECT_FALSE(m_dir.exists("WORK1@45120377.log.3"));
    EXPECT_EQ(replyTo("FDELWORK1@45120377.res.3"), "NOFL");

    // Final records and registrations are the run's results: no station
    // removes them, its own or another's.
    const std::string kept[] = {"WORK1@45120377.res.3.0123",
                                "WORK1@45120377.log.3.0846930886",
                                "WORK1@45120377.res.3.1804289383",
                                "WORK1@45120377.log.3.77",
                                "WORK1@45120377.cli.3",
                                "test.3",
                                "srvready.3",
                                "quizsrv.ini"};
    for (const auto& name : kept) m_dir.write(name, "x");
    // A directory with an interim record's name is refused too.
    std::filesystem::create_directory(m_dir.file("WORK2@1.res.3"));
    for (const auto& name : kept) EXPECT_EQ(replyTo("FDEL" + name), "NOFL") << name;
    for (std::string name : {"../quizsrv.ini", "..\\quizsrv.ini", "", "WORK2@1.res.3"})
        EXPECT_EQ(replyTo("FDEL" + name), "NOFL") << name;
    for (const auto& name : kept) EXPECT_TRUE(m_dir.exists(name)) << name;
}

// A record of exactly kMaxRecordBytes is accepted. One byte more gets "FERR", and the earlier file
// keeps its size and its last byte 'a'.
TEST_F(TcpCommandsTest, PutRefusesARecordAboveTheCap) {
    const std::string name = "WORK1@45120377.log.3";
    EXPECT_EQ(replyTo("FPUT" + name + "|" + std::string(kMaxRecordBytes, 'a')), "FPUT");
    EXPECT_EQ(std::filesystem::file_size(m_dir.file(name)), kMaxRecordBytes);
    // The record on disk stays as it was.
    EXPECT_EQ(replyTo("FPUT" + name + "|" + std::string(kMaxRecordBytes + 1, 'b')), "FERR");
    EXPECT_EQ(std::filesystem::file_size(m_dir.file(name)), kMaxRecordBytes);
    EXPECT_EQ(m_dir.read(name).back(), 'a');
}

// FPUT alone gets the larger body limit. Every other command, whether known, unknown or empty,
// gets kMaxNameRequest. kMaxRequest, the overall cap, equals the FPUT limit, and that limit stays
// below a quarter of the frame body limit.
TEST(TcpCommandLimits, EveryCommandHasItsSizeLimit) {
    struct Case {
        std::string_view command;
        std::size_t limit;
    };
    const Case cases[] = {
        {"PING", kMaxNameRequest}, {"LIST", kMaxNameRequest}, {"FGET", kMaxNameRequest},
        {"FDEL", kMaxNameRequest}, {"HELO", kMaxNameRequest}, {"", kMaxNameRequest},
        {"FPUT", kMaxPutRequest},
    };
    for (const auto& c : cases) EXPECT_EQ(maxRequestBody(c.command), c.limit) << c.command;
    EXPECT_EQ(kMaxRequest, kMaxPutRequest);
    // A long name of the exchange fits, and a record of the cap after it.
    EXPECT_GE(kMaxNameRequest, 4 + 255u);
    EXPECT_LT(kMaxPutRequest, static_cast<std::size_t>(net::kMaxFrameBody) / 4);
}

// The station's own answer log of a thousand long questions, five answers
// each and all of them logged, travels with room to spare.
TEST_F(TcpCommandsTest, AThousandQuestionAnswerLogFitsUnderHalfTheCap) {
    // One question of the widest kind: kMaxAnswers answers of 300 bytes each, with every other
    // answer marked right.
    TQuest q;
    q.Text = "1." + std::string(2000, '\xE0');  // a long text, markup included
    q.Kind = kKindAll;
    q.Count = kMaxAnswers;
    for (int i = 0; i < kMaxAnswers; ++i) {
        q.Answer[i] = std::string(300, static_cast<char>('a' + i));
        q.Right[i] = i % 2;
    }
    // The random input is scripted, so the view is built the same way on every run.
    ScriptedRandom random({0});
    int scale = 1;
    const cln::QuestionView view = cln::makeQuestionView(q.toLine(), scale, random);
    AnswerState answer;
    // Every answer is ticked, so answerLogLines yields one line for the question plus one per
    // answer.
    answer.checked.fill(true);
    const std::vector<std::string> perQuestion = cln::answerLogLines(view, answer);
    ASSERT_EQ(perQuestion.size(), 1u + kMaxAnswers);
    std::vector<std::string> log = {"Title", "Surname"};
    for (int i = 0; i < 1000; ++i) log.insert(log.end(), perQuestion.begin(), perQuestion.end());
    // The title and surname lines plus 1000 copies of the question's lines are enciphered with the
    // key from kCode. The record must be at most half the cap and must be stored byte for byte.
    const std::string record = encipher(keyFromSessionCode(kCode), kCode, log);

    EXPECT_LE(2 * record.size(), kMaxRecordBytes);
    EXPECT_EQ(replyTo("FPUTWORK1@45120377.log.0|" + record), "FPUT");
    EXPECT_EQ(m_dir.read("WORK1@45120377.log.0"), record);
}

// A "cli" name is a Registration, "res" is a Result and "log" is a Log, each optionally followed
// by one numeric suffix. A second suffix, or the ten-digit run number shown, gives None.
// isInterimRecord is true only for res or log names without a suffix.
TEST(TcpCommandNames, StationRecordKinds) {
    EXPECT_EQ(stationRecordKind("WORK1@45120377.cli.3"), StationRecord::Registration);
    EXPECT_EQ(stationRecordKind("WORK1@45120377.res.3"), StationRecord::Result);
    EXPECT_EQ(stationRecordKind("WORK1@45120377.res.3.01804289383"), StationRecord::Result);
    EXPECT_EQ(stationRecordKind("WORK1@45120377.log.12.1804289383"), StationRecord::Log);
    EXPECT_EQ(stationRecordKind("WORK1@45120377.log.12.18.4"), StationRecord::None);
    EXPECT_EQ(stationRecordKind("WORK1@45120377.res.1234567890"), StationRecord::None);

    EXPECT_TRUE(isInterimRecord("WORK1@45120377.res.3"));
    EXPECT_TRUE(isInterimRecord("WORK1@45120377.log.12"));
    EXPECT_FALSE(isInterimRecord("WORK1@45120377.res.3.0123"));
    EXPECT_FALSE(isInterimRecord("WORK1@45120377.log.12.1804289383"));
    EXPECT_FALSE(isInterimRecord("WORK1@45120377.cli.3"));
    EXPECT_FALSE(isInterimRecord("WORK1@45120377.log.12.18.4"));
}

// A request line is "*peer>request", cut before the first zero byte and capped at 64 KiB of
// request. With peer "p" that is the 3 bytes of "*p>" plus 65536. A reply line is ">>reply>>peer".
TEST(TcpCommandLog, LinesOfRequestsAndReplies) {
    EXPECT_EQ(requestLogLine("10.0.0.7:50123", "PING"), "*10.0.0.7:50123>PING");
    EXPECT_EQ(requestLogLine("10.0.0.7:50123", std::string("FPUTa@1.res.0|\x05\x00zz", 18)),
              "*10.0.0.7:50123>FPUTa@1.res.0|\x05");
    EXPECT_EQ(requestLogLine("p", std::string(100000, 'a')).size(), 3u + 64 * 1024);
    EXPECT_EQ(replyLogLine("10.0.0.7:50123", "ACCP"), ">>ACCP>>10.0.0.7:50123");
}

// runningSessions collects the run numbers of the table's rows. Both "~" and the empty string give
// none.
TEST(TcpCommandTable, RunningSessions) {
    std::string table =
        formatActiveTest({0, kCode, "A", 20}) + formatActiveTest({12, kCode, "B", 5});
    EXPECT_EQ(runningSessions(table), (std::set<int>{0, 12}));
    EXPECT_TRUE(runningSessions("~").empty());
    EXPECT_TRUE(runningSessions("").empty());
}

}  // namespace
}  // namespace quizora::srv
