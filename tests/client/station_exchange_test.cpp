/*
 * Tests the directory exchange a station uses to read enciphered announcements and test packages
 * from a folder, write registration and result records there, and fetch pictures and sounds by
 * name. Each test builds a DirStation, which holds a temporary folder, a virtual pacer whose clock
 * the tests read and hook, and a recorder of message boxes. Its helpers write files enciphered the
 * way the tests expect a server to. Waits and retries are measured on the virtual clock, so exact
 * millisecond totals are checked without real sleeping.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../temp_dir.h"
#include "cp1251.h"
#include "exchange/station_exchange.h"
#include "exchange_names.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "line_mask.h"

using namespace quizora;
using quizora::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Ten-byte session code; its length matters, since the nine-character code in AnnouncementFailures
// is rejected as damaged.
const std::string kCode = "\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A";

std::string str(std::string_view v) {
    return std::string(v);
}

struct DirStation {
    TempDir dir;
    VirtualPacer pacer;
    RecordingMessages messages;
    // Members initialise in declaration order, so the exchange must stay declared after the
    // folder, pacer and recorder whose path and references it takes.
    cln::DirStationExchange exchange{dir.path(), "WORK1@45120377", exchangeKey(), pacer, messages};

    void announce(int n, std::vector<std::string> lines) {
        // Announcements are enciphered with the shared exchange key and carry no code, unlike
        // packages, which use the key derived from the session code.
        dir.write(announcementName(n), encipher(exchangeKey(), std::nullopt, lines));
    }
    void package(int n, std::vector<std::string> lines) {
        dir.write(packageName(n), encipher(keyFromSessionCode(kCode), kCode, lines));
    }
};

}  // namespace

TEST(StationDir, ReadsTheAnnouncement) {
    DirStation s;
    s.announce(2, {kCode, str("География"_cp), "25"});
    cln::Announcement a;
    // A result of 0 means the three lines parsed: code, title, and minutes as a number; the
    // session key is derived from the code.
    ASSERT_EQ(s.exchange.readAnnouncement(2, a), 0);
    EXPECT_EQ(a.code, kCode);
    EXPECT_EQ(a.title, str("География"_cp));
    EXPECT_EQ(a.minutes, 25);
    EXPECT_EQ(a.sessionKey, keyFromSessionCode(kCode));
}

TEST(StationDir, AnnouncementFailures) {
    // A result of 2 means damaged content; with 0, minutes holds the parsed value, or 10 when the
    // third line is not a number.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int result;
        int minutes;
    } cases[] = {
        {"two lines", {kCode, "T"}, 2, 0},
        {"short code", {"123456789", "T", "5"}, 2, 0},
        {"minutes not a number", {kCode, "T", "abc"}, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DirStation s;
        s.announce(0, c.lines);
        cln::Announcement a;
        EXPECT_EQ(s.exchange.readAnnouncement(0, a), c.result);
        if (c.result == 0) {
            EXPECT_EQ(a.minutes, c.minutes);
        }
    }
    // None at all: 1 after five seconds of retries.
    DirStation s;
    cln::Announcement a;
    EXPECT_EQ(s.exchange.readAnnouncement(7, a), 1);
    // The pacer starts at zero, so now() is the whole time spent retrying.
    EXPECT_EQ(s.pacer.now(), Millis(5000));
    // Damaged: 2.
    s.dir.write(announcementName(7), "garbage that is long enough to have a digest");
    // The same exchange reads again; the file now exists but cannot be deciphered, which gives 2
    // rather than 1.
    EXPECT_EQ(s.exchange.readAnnouncement(7, a), 2);
}

TEST(StationDir, RegistrationRecordIsReadableByItsCode) {
    DirStation s;
    cln::Announcement a{kCode, "T", 5, keyFromSessionCode(kCode)};
    // Read back with an empty key and the flag set, the record yields the code, the protocol
    // version 1.4 and the pupil's name.
    ASSERT_TRUE(s.exchange.sendRegistration(3, str("Иванов"_cp), a));
    std::vector<std::string> lines;
    ASSERT_EQ(readEncipheredFile({}, s.dir.file("WORK1@45120377.cli.3"), true, lines, nullptr),
              CipherRead::Ok);
    EXPECT_THAT(lines, ElementsAre(kCode, "1.4", str("Иванов"_cp)));
}

TEST(StationDir, PackageIsCheckedAndSplit) {
    DirStation s;
    // receivePackage drops the version line and moves the third line into marksLine, so six lines
    // in become four in p.lines, in order.
    s.package(1, {"1.4", "2303", "0|5|95", "<?>2", scrambleLine("0.Q|||0|0|"),
                  scrambleLine("1.R|||0|0|")});
    cln::TestPackage p;
    ASSERT_EQ(s.exchange.receivePackage(1, p), cln::PackageStatus::Ok);
    EXPECT_EQ(p.marksLine, "0|5|95");
    EXPECT_THAT(p.lines, ElementsAre("2303", "<?>2", scrambleLine("0.Q|||0|0|"),
                                     scrambleLine("1.R|||0|0|")));
    EXPECT_THAT(s.messages.entries, IsEmpty());
}

TEST(StationDir, PackageFailuresShowTheirBoxes) {
    struct Case {
        const char* what;
        std::optional<std::string> file;
        cln::PackageStatus status;
        // Each failure shows exactly one box; a two-line package is reported like an old protocol
        // version, while 40 bytes of junk fail the checksum.
        std::string_view message;
    } cases[] = {
        {"missing", std::nullopt, cln::PackageStatus::NotReceived,
         "Не удалось получить данные от сервера."_cp},
        {"damaged", std::string(40, 'z'), cln::PackageStatus::BadChecksum,
         "При передаче данных с сервера не совпадает контрольная сумма."_cp},
        {"old version", encipher(keyFromSessionCode(kCode), kCode, {"1.3", "0", "0|5|95"}),
         cln::PackageStatus::BadVersion,
         "Неверная версия протокола обмена. Обновите клиентскую программу."_cp},
        {"too short", encipher(keyFromSessionCode(kCode), kCode, {"1.4", "0"}),
         cln::PackageStatus::BadVersion,
         "Неверная версия протокола обмена. Обновите клиентскую программу."_cp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DirStation s;
        if (c.file) s.dir.write(packageName(0), *c.file);
        cln::TestPackage p;
        EXPECT_EQ(s.exchange.receivePackage(0, p), c.status);
        EXPECT_THAT(s.messages.texts(), ElementsAre(str(c.message)));
    }
}

TEST(StationDir, PackageWaitsUpToAMinuteAndStopsWhenClosing) {
    DirStation s;
    s.pacer.onPause = [&](Millis now) {
        // The package appears 30 s into the wait, inside the one-minute limit, so receiving
        // succeeds.
        if (now == Millis(30000)) s.package(0, {"1.4", "0", "0|5|95"});
    };
    cln::TestPackage p;
    EXPECT_EQ(s.exchange.receivePackage(0, p), cln::PackageStatus::Ok);

    DirStation closing;
    // Once the pacer reports closing, the wait stops early with NotReceived instead of running the
    // full minute.
    closing.pacer.closeAfter = Millis(1000);
    EXPECT_EQ(closing.exchange.receivePackage(0, p), cln::PackageStatus::NotReceived);
    EXPECT_LE(closing.pacer.now(), Millis(1000));
}

TEST(StationDir, PicturesAndSounds) {
    DirStation s;
    // Files on disk carry the package number as a suffix; fetch calls take the bare name and that
    // number.
    s.dir.write("kletki.bmp.4", "BMbytes");
    s.dir.write("zakon.rtf.4", "{\\rtf1 a\r\nb}");
    s.dir.write("ton.wav.4", "RIFF");
    auto bmp = s.exchange.fetchPicture("kletki.bmp", 4);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->extension, ".bmp");
    EXPECT_EQ(bmp->bytes, "BMbytes");
    auto rtf = s.exchange.fetchPicture("zakon.RTF", 4);
    ASSERT_FALSE(rtf);  // names are case-sensitive on disk
    rtf = s.exchange.fetchPicture("zakon.rtf", 4);
    ASSERT_TRUE(rtf);
    // RTF text is split at CRLF into separate lines.
    EXPECT_THAT(rtf->rtfLines, ElementsAre("{\\rtf1 a", "b}"));
    EXPECT_EQ(*s.exchange.fetchSound("ton.wav", 4), "RIFF");
    EXPECT_FALSE(s.exchange.fetchSound("none.wav", 4));
    EXPECT_THAT(s.messages.entries, IsEmpty());

    // The extension is lowercased, as the box text '.png' for 'doc.PNG' shows.
    EXPECT_FALSE(s.exchange.fetchPicture("doc.PNG", 4));
    EXPECT_THAT(
        s.messages.texts(),
        ElementsAre(str("Неизвестное расширение файла '.png'. Ошибка загрузки иллюстрации."_cp)));
    // A name from a package never reaches outside the exchange folder.
    EXPECT_FALSE(s.exchange.fetchSound("../ton.wav", 4));
}

TEST(StationDir, FinalRecordReplacesTheInterimOne) {
    DirStation s;
    ASSERT_TRUE(
        s.exchange.sendRecord("WORK1@45120377.res.5", {"Ivanov", "00:00:10", "100"}, kCode));
    ASSERT_TRUE(s.exchange.sendRecord("WORK1@45120377.log.5", {"log"}, kCode));
    EXPECT_TRUE(s.dir.exists("WORK1@45120377.res.5"));
    // Writing the final record removes the interim one of the same name stem, but leaves the log
    // record alone.
    ASSERT_TRUE(s.exchange.sendRecord("WORK1@45120377.res.5.01804289383",
                                      {"Ivanov", "00:00:20", "100", "0"}, kCode));
    EXPECT_FALSE(s.dir.exists("WORK1@45120377.res.5"));
    EXPECT_TRUE(s.dir.exists("WORK1@45120377.log.5"));
    std::vector<std::string> lines;
    ASSERT_EQ(readEncipheredFile({}, s.dir.file("WORK1@45120377.res.5.01804289383"), true, lines,
                                 nullptr),
              CipherRead::Ok);
    EXPECT_EQ(lines.back(), "0");
}

TEST(StationDir, RecordWriteRetriesForTenSeconds) {
    TempDir base;
    VirtualPacer pacer;
    RecordingMessages messages;
    // The exchange folder does not exist yet, so every write attempt fails until the hook creates
    // it.
    cln::DirStationExchange ex(base.path() + "later/", "W@1", exchangeKey(), pacer, messages);
    pacer.onPause = [&](Millis now) {
        // Created at 3 s, mid-retry; sendRecord succeeds on the next attempt, with the clock
        // exactly at 3000.
        if (now == Millis(3000)) std::filesystem::create_directory(base.path() + "later");
    };
    EXPECT_TRUE(ex.sendRecord("W@1.res.0", {"x"}, kCode));
    EXPECT_EQ(pacer.now(), Millis(3000));

    cln::DirStationExchange gone("/nonexistent-exchange/", "W@1", exchangeKey(), pacer, messages);
    auto before = pacer.now();
    EXPECT_FALSE(gone.sendRecord("W@1.res.0", {"x"}, kCode));
    // 199 pauses of 50 ms each make 9950 ms, just under the ten-second limit.
    EXPECT_EQ(pacer.now() - before, Millis(199 * 50));
    EXPECT_THAT(messages.entries, IsEmpty());  // the caller asks the pupil
}
