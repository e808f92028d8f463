/*
 * Tests for srv::ServerExchange, which writes enciphered announcement and package files into an
 * exchange folder, reads and lists the files workstations leave there for one run number, and
 * clears that run's files away. Each test builds a Fixture whose temporary folder holds an "x"
 * subfolder used as the exchange folder, plus a pacer whose clock and pause count the tests
 * inspect, a recorder of message boxes and their canned answers, a local test table and an error
 * log. Every file name ends with the run number, and the tests check that only exact matches
 * count. Workstation files are enciphered with a key made from the session code, so the exchange
 * must know that code to read them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../temp_dir.h"
#include "active_tests.h"
#include "cp1251.h"
#include "exchange/server_exchange.h"
#include "exchange_names.h"
#include "file_util.h"
#include "key_xor_crypt.h"

using namespace quizora;
using quizora::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

// Two different session codes; a registration carries its code as the first line, and
// readRegistrations drops entries whose code differs from the one it is given.
const std::string kCode = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A";
const std::string kOtherCode = "\x0A\x09\x08\x07\x06\x05\x04\x03\x02\x01";

// The _cp literals give CP1251 bytes as a string_view; a std::string is needed for concatenation
// and for the gmock matchers.
std::string str(std::string_view v) {
    return std::string(v);
}

// Each exchange() call builds a fresh ServerExchange over dir/x that shares this pacer, message
// recorder, table and log, so a test can check what any call left behind.
struct Fixture {
    TempDir dir;
    VirtualPacer pacer;
    RecordingMessages messages;
    LocalTestTable table;
    // The log clock returns a constant stamp, so the expected log text can be compared byte for
    // byte.
    srv::ErrorLog log{dir.file("errors.log"), [] { return std::string("01.01.2027 00:00:00"); }};
    // The session argument is the run number that the exchange appends to its own file names and
    // looks for on station files.
    srv::ServerExchange exchange(int session) {
        return srv::ServerExchange(dir.path() + "x", session, exchangeKey(), pacer, messages, table,
                                   &log);
    }
    // The exchange folder has to exist before anything is published; an exchange over a missing
    // folder fails to write, as the package test shows.
    Fixture() { std::filesystem::create_directory(dir.path() + "x"); }
    // Test helpers take paths relative to the TempDir root, while the exchange works inside x/.
    std::string x(const std::string& name) const { return "x/" + name; }

    // Writes a file the way a workstation would: the lines are enciphered under the key derived
    // from the session code, kCode unless another code is given.
    void station(const std::string& name, const std::vector<std::string>& lines,
                 const std::string& code = kCode) {
        dir.write(x(name), encipher(keyFromSessionCode(code), code, lines));
    }
};

}  // namespace

// The announcement srvready.<run> is enciphered with the fixed exchange key rather than the
// session key, holds code, title and minutes, and also adds a "run~code~title~minutes|" record to
// the table; withdrawing removes both the file and the record.
TEST(ServerExchange, AnnouncementIsReadableWithTheFixedKeyAndListed) {
    Fixture f;
    auto ex = f.exchange(3);
    ASSERT_TRUE(ex.publishAnnouncement(kCode, str("Физика"_cp), 20));
    std::vector<std::string> lines;
    ASSERT_EQ(
        readEncipheredFile(exchangeKey(), f.dir.file(f.x("srvready.3")), false, lines, nullptr),
        CipherRead::Ok);
    EXPECT_THAT(lines, ElementsAre(kCode, str("Физика"_cp), "20"));
    EXPECT_EQ(f.table.readAll(), "3~" + kCode + str("~Физика~20|"_cp));

    ex.withdrawAnnouncement();
    EXPECT_FALSE(f.dir.exists(f.x("srvready.3")));
    EXPECT_EQ(f.table.readAll(), "");
}

// The package test.<run> is read back with an empty key and the flag set, so the file itself must
// carry what deciphering needs. Publishing into a folder that does not exist returns false and
// shows one box that names the full path.
TEST(ServerExchange, PackageCarriesTheCodeAndFailuresShowTheBox) {
    Fixture f;
    auto ex = f.exchange(0);
    ASSERT_TRUE(ex.publishPackage(kCode, {"1.4", "255", "0|5|95"}));
    std::vector<std::string> lines;
    ASSERT_EQ(readEncipheredFile({}, f.dir.file(f.x("test.0")), true, lines, nullptr),
              CipherRead::Ok);
    EXPECT_THAT(lines, ElementsAre("1.4", "255", "0|5|95"));

    srv::ServerExchange gone("/nonexistent-exchange/", 0, exchangeKey(), f.pacer, f.messages,
                             f.table, nullptr);
    EXPECT_FALSE(gone.publishPackage(kCode, {"1.4"}));
    EXPECT_THAT(f.messages.texts(), ElementsAre(str("Не удалось записать файл "_cp) +
                                                "\"/nonexistent-exchange/test.0\""));
}

// Only ".cli.1" names count: run 0 and run 11 are excluded even though "1" starts their suffix, a
// record with another code is dropped without a message, and a file that cannot be deciphered yet
// is listed by its whole name. A readable entry shows the station part before ".cli" and the third
// line.
TEST(ServerExchange, RegistrationsOfThisRunOnly) {
    Fixture f;
    f.station("WORK1@45120377.cli.1", {kCode, "1.4", str("Иванов"_cp)});
    f.station("WORK2@100.cli.1", {kOtherCode, "1.4", "Stale"});    // an earlier run, same N
    f.station("WORK3@200.cli.0", {kCode, "1.4", "Other server"});  // run 0
    f.station("WORK4@300.cli.11", {kCode, "1.4", "Run eleven"});
    f.dir.write(f.x("WORK5@400.cli.1"), "half-written");  // listed by its name until readable
    auto ex = f.exchange(1);
    EXPECT_THAT(ex.readRegistrations(kCode),
                ElementsAre(str("WORK1@45120377: Иванов"_cp), "WORK5@400.cli.1"));
    EXPECT_THAT(f.messages.texts(), IsEmpty());
}

// The single box names the station by the part of its file name before "@".
TEST(ServerExchange, OldProtocolStopsTheWalkWithItsBox) {
    Fixture f;
    f.station("A@1.cli.1", {kCode, "1.4", "Alpha"});
    f.station("B@2.cli.1", {kCode, "1.3", "Beta"});
    f.station("C@3.cli.1", {kCode, "1.4", "Gamma"});
    auto ex = f.exchange(1);
    // Walked from the last: C is read, B stops the walk, A keeps its file name.
    EXPECT_THAT(ex.readRegistrations(kCode), ElementsAre("A@1.cli.1", "B@2.cli.1", "C@3: Gamma"));
    EXPECT_THAT(
        f.messages.texts(),
        ElementsAre(str(
            "Неверная версия протокола обмена у клиентской программы на компьютере B. Обновите клиентскую программу."_cp)));
}

TEST(ServerExchange, StationFilesMatchTheirRunExactly) {
    Fixture f;
    for (const char* name : {"W@1.res.3", "W@1.res.3.0123", "W@1.res.33", "W@1.log.3",
                             "W@1.res.30.1", ".quizora-tmp-1-2", "W@2.res.3.01804289383"})
        f.dir.write(f.x(name), "x");
    std::filesystem::create_directory(f.dir.path() + "x/folder.res.3");
    auto ex = f.exchange(3);
    EXPECT_THAT(ex.listStationFiles(kResultKind),
                ElementsAre("W@1.res.3.0123", "W@2.res.3.01804289383"));
    EXPECT_THAT(ex.listStationFiles(kLogKind), ElementsAre("W@1.log.3"));

    // While a station's final record and its interim one are both there, the
    // final one stands for the station.
    f.dir.write(f.x("W@2.res.3"), "x");
    f.dir.write(f.x("W@2.log.3"), "x");
    f.dir.write(f.x("W@2.log.3.5"), "x");
    EXPECT_THAT(ex.listStationFiles(kResultKind),
                ElementsAre("W@1.res.3.0123", "W@2.res.3.01804289383"));
    EXPECT_THAT(ex.listStationFiles(kLogKind), ElementsAre("W@1.log.3", "W@2.log.3.5"));
}

// A damaged record fails on each read but is logged only once and causes no pause.
TEST(ServerExchange, StationFileReadRetriesAndLogsChecksumErrorsOnce) {
    Fixture f;
    f.log.setEnabled(true);
    auto ex = f.exchange(2);
    f.station("W@1.res.2", {"Petrov", "00:01:10", "100"});
    EXPECT_THAT(*ex.readStationFile("W@1.res.2"), ElementsAre("Petrov", "00:01:10", "100"));

    std::string damaged = encipher(keyFromSessionCode(kCode), kCode, {"x", "y"});
    // Flipping one bit inside the enciphered bytes makes deciphering report a checksum error.
    damaged[12] ^= 0x40;
    f.dir.write(f.x("W@2.res.2"), damaged);
    EXPECT_FALSE(ex.readStationFile("W@2.res.2"));
    EXPECT_FALSE(ex.readStationFile("W@2.res.2"));
    EXPECT_EQ(f.dir.read("errors.log"),
              str("01.01.2027 00:00:00 Чтение файла W@2.res.2: ошибка контрольной суммы\r\n"_cp));
    EXPECT_EQ(f.pacer.pauses, 0);  // a checksum error does not wait

    // A file that is gone is not waited for; one that cannot be opened is,
    // for 100 attempts, 5 seconds.
    f.pacer.onPause = nullptr;
    auto before = f.pacer.now();
    // A missing file fails at once, with no time spent on the pacer.
    EXPECT_FALSE(ex.readStationFile("W@9.res.2"));
    EXPECT_EQ(f.pacer.now(), before);
    // A folder with the record's name exists but cannot be read as a file, so it is retried: 100
    // attempts with 99 pauses of 50 ms give 4950 ms.
    std::filesystem::create_directory(f.dir.path() + "x/W@8.res.2");  // exists, cannot be read
    EXPECT_FALSE(ex.readStationFile("W@8.res.2"));
    EXPECT_EQ(f.pacer.now() - before, Millis(99 * 50));
}

// A field of kMaxRecordBytes alone makes the file larger than the cap, so the registration stays
// listed by its file name and the result read fails; neither waits, and each file is logged once
// despite the second read.
TEST(ServerExchange, RecordsAboveTheCapAreNeitherReadNorWaitedFor) {
    Fixture f;
    f.log.setEnabled(true);
    auto ex = f.exchange(2);
    const std::string big(kMaxRecordBytes, 'x');
    f.station("W@1.cli.2", {kCode, "1.4", big});
    f.station("W@1.res.2", {"Petrov", "00:01:10", big});
    f.station("W@2.cli.2", {kCode, "1.4", "Ivanov"});
    // A registration too large to read stays listed under its file name.
    EXPECT_THAT(ex.readRegistrations(kCode), ElementsAre("W@1.cli.2", "W@2: Ivanov"));
    EXPECT_FALSE(ex.readStationFile("W@1.res.2"));
    EXPECT_FALSE(ex.readStationFile("W@1.res.2"));
    EXPECT_EQ(f.pacer.pauses, 0);
    EXPECT_EQ(
        f.dir.read("errors.log"),
        str("01.01.2027 00:00:00 Чтение файла W@1.cli.2: файл слишком велик, пропущен\r\n"
            "01.01.2027 00:00:00 Чтение файла W@1.res.2: файл слишком велик, пропущен\r\n"_cp));

    // Just below the cap a record is read as any other.
    f.station("W@3.res.2", {"Sidorov", "00:02:00", std::string(kMaxRecordBytes - 100, '7')});
    ASSERT_LE(std::filesystem::file_size(f.dir.file(f.x("W@3.res.2"))), kMaxRecordBytes);
    auto lines = ex.readStationFile("W@3.res.2");
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->at(0), "Sidorov");
}

// Without asking, clean removes every file of run 4 (names ending ".4" or ".4.<digits>"),
// withdraws the announcement from the table and shows no box; ".44", ".5" and foreign names stay.
TEST(ServerExchange, CleanWithoutAskRemovesTheRunOnly) {
    Fixture f;
    auto ex = f.exchange(4);
    ex.publishAnnouncement(kCode, "T", 5);
    for (const char* name :
         {"test.4", "pic.bmp.4", "0_Pic.JPG.4", "s.wav.4", "d.rtf.4", "g.gif.4.1", "W@1.cli.4",
          "W@1.res.4", "W@1.res.4.0123", "W@1.log.4.77",
          // other runs and foreign files stay
          "pic.bmp.5", "W@1.res.44", "test.5", "srvready.5", "notes.txt"})
        f.dir.write(f.x(name), "x");
    ex.clean(false, false);
    EXPECT_THAT(
        listDir(f.dir.path() + "x", false),
        UnorderedElementsAre("pic.bmp.5", "W@1.res.44", "test.5", "srvready.5", "notes.txt"));
    EXPECT_EQ(f.table.readAll(), "");
    EXPECT_THAT(f.messages.entries, IsEmpty());
}

// Station records of the run make clean(true, false) ask once; the answer decides whether the
// station files stay, while the server's own files go in both cases.
TEST(ServerExchange, CleanWithAskOffersToKeepCrashedResults) {
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        Fixture f;
        f.messages.answers = {keep};
        for (const char* name : {"srvready.0", "test.0", "W@1.cli.0", "W@1.res.0", "W@1.log.0"})
            f.dir.write(f.x(name), "x");
        auto ex = f.exchange(0);
        ex.clean(true, false);
        ASSERT_EQ(f.messages.entries.size(), 1u);
        EXPECT_EQ(
            f.messages.entries[0].text,
            str("Обнаружены результаты предыдущего тестирования, \r\nкоторое завершилось аварийно.\r\nСохранить эти результаты?"_cp));
        if (keep)
            EXPECT_THAT(listDir(f.dir.path() + "x", false),
                        UnorderedElementsAre("W@1.cli.0", "W@1.res.0", "W@1.log.0"));
        else
            EXPECT_THAT(listDir(f.dir.path() + "x", false), IsEmpty());
    }
}

// Keeping the test leaves the announcement, the package and its media in place, and only the
// station result is removed.
TEST(ServerExchange, CleanKeepingTheTestLeavesServerFiles) {
    Fixture f;
    for (const char* name : {"srvready.0", "test.0", "a.bmp.0", "W@1.res.0"})
        f.dir.write(f.x(name), "x");
    auto ex = f.exchange(0);
    ex.clean(true, true);  // no registration record: no question
    EXPECT_THAT(f.messages.entries, IsEmpty());
    EXPECT_THAT(listDir(f.dir.path() + "x", false),
                UnorderedElementsAre("srvready.0", "test.0", "a.bmp.0"));
}
