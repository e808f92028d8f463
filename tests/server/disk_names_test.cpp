// Russian names of tests, media, reports and workbooks: readable UTF-8 names
// on disk, Windows-1251 inside files and on the wire, and raw Windows-1251
// names (folders copied from Windows) still found.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../temp_dir.h"
#include "cp1251.h"
#include "disk_path.h"
#include "exchange/tcp_commands.h"
#include "file_util.h"
#include "line_mask.h"
#include "media_staging.h"
#include "quest.h"
#include "random_source.h"
#include "reports/web_report.h"
#include "session/results_database.h"
#include "settings/error_log.h"
#include "spreadsheet/workbooks.h"
#include "test_dir.h"
#include "transfer/web_export.h"
#include "workbooks_fixture.h"

namespace quizora::srv {
namespace {

using quizora::testing::TempDir;
using ::testing::HasSubstr;

// Only copies the view into an owned string with the same bytes, so a _cp literal passed in keeps
// its Windows-1251 bytes and can be joined with + and compared.
std::string cp(std::string_view s) {
    return std::string(s);
}

// The names on disk, as the file manager shows them.
std::vector<std::string> rawNames(const std::string& dir) {
    // Names are taken as stored and sorted, because directory_iterator gives them in no fixed
    // order.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void writeRaw(const std::string& path, const std::string& bytes) {
    // Parent folders are made first so a file can go straight into a folder not yet made. Binary
    // mode keeps "\r\n" bytes as written, and the temporary stream flushes and closes at the end
    // of the statement.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string questionLine(const std::string& picture, const std::string& sound = {}) {
    // A one-answer string question with that answer marked right. The line goes through
    // scrambleLine, the form the test.tst files in SetUp hold.
    TQuest q;
    q.Text = cp("Где это?"_cp);
    q.Picture = picture;
    q.Sound = sound;
    q.Kind = kKindString;
    q.Count = 1;
    q.Answer[0] = cp("Москва"_cp);
    q.Right[0] = 1;
    return scrambleLine(q.toLine());
}

// The test folders a teacher made on Linux, and one copied from Windows.
class RussianTestFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // The first folder has a UTF-8 name and its picture is a UTF-8 file, yet its question line
        // names the picture with _cp bytes. The second folder and its media have raw _cp names, as
        // if copied from Windows. Each test.dsc holds a title line, then a number.
        writeRaw(m_root.file("Алгебра/test.dsc"), cp("Алгебра 7"_cp) + "\r\n20\r\n");
        writeRaw(m_root.file("Алгебра/test.tst"), questionLine(cp("карта.jpg"_cp)) + "\r\n");
        writeRaw(m_root.file("Алгебра/карта.jpg"), "JPEG-utf8");
        writeRaw(m_root.file(cp("Физика"_cp) + "/test.dsc"), cp("Физика 9"_cp) + "\r\n30\r\n");
        writeRaw(m_root.file(cp("Физика"_cp) + "/test.tst"),
                 questionLine(cp("схема.bmp"_cp), cp("звук.wav"_cp)) + "\r\n");
        writeRaw(m_root.file(cp("Физика"_cp) + "/" + cp("схема.bmp"_cp)), "BM-raw");
        writeRaw(m_root.file(cp("Физика"_cp) + "/" + cp("звук.wav"_cp)), "RIFF-raw");
    }

    // m_root holds the test folders and m_exchange receives the staged media.
    TempDir m_root;
    TempDir m_exchange;
};

TEST_F(RussianTestFolders, ListedAsTextAndOpenedByTheirEntries) {
    // Both entries show their titles with the folder in parentheses as _cp text, whatever encoding
    // the folder has on disk.
    const std::vector<TestEntry> tests = listTests(m_root.path());
    ASSERT_EQ(tests.size(), 2u);
    EXPECT_EQ(tests[0].text, cp("Алгебра 7 (Алгебра)"_cp));
    EXPECT_EQ(tests[1].text, cp("Физика 9 (Физика)"_cp));
    for (const auto& entry : tests) {
        SCOPED_TRACE(cp1251ToUtf8(entry.text));
        // folderOfEntry turns the entry text back into the folder name that is actually on disk;
        // m_root.path() ends in a slash.
        const std::string dir = m_root.path() + folderOfEntry(entry.text, nullptr) + "/";
        RecordingMessages messages;
        auto questions = loadQuestions(dir, messages);
        ASSERT_TRUE(questions);
        EXPECT_EQ(questions->size(), 1u);
        // No message means both question files loaded.
        EXPECT_TRUE(messages.entries.empty());
    }
}

TEST_F(RussianTestFolders, MediaStagedUnderUtf8NamesFromEitherKindOfFolder) {
    std::vector<std::string> lines;
    for (const auto& entry : listTests(m_root.path())) {
        const std::string dir = m_root.path() + folderOfEntry(entry.text, nullptr) + "/";
        RecordingMessages messages;
        auto raw = readRawLines(dir, messages);
        ASSERT_TRUE(raw);
        // Each line is prefixed with its folder so stageMedia knows where to find the files it
        // names.
        for (auto& line : prefixWithDir(dir, *raw)) lines.push_back(std::move(line));
    }
    const auto staged = stageMedia(lines, m_exchange.path(), 3, true);
    ASSERT_EQ(staged.size(), 2u);
    // Inside the question lines the names stay Windows-1251.
    EXPECT_EQ(TQuest(unscrambleLine(staged[0])).Picture, cp("0_карта.jpg"_cp));
    EXPECT_EQ(TQuest(unscrambleLine(staged[1])).Picture, cp("1_схема.bmp"_cp));
    EXPECT_EQ(TQuest(unscrambleLine(staged[1])).Sound, cp("1_звук.wav"_cp));
    // Even the media from the raw folder are stored under UTF-8 names.
    EXPECT_EQ(rawNames(m_exchange.path()),
              (std::vector<std::string>{"0_карта.jpg.3", "1_звук.wav.3", "1_схема.bmp.3"}));
    // The content shows this copy came from the raw-named file.
    EXPECT_EQ(m_exchange.read("1_схема.bmp.3"), "BM-raw");
}

TEST(RussianNamesOverTcp, FgetFindsTheCopyTheStationNames) {
    TempDir exchange;
    writeRaw(exchange.file("0_карта.jpg.0"), "JPEG-utf8");
    // One copy is stored under a UTF-8 name and one under the raw _cp name; FGET finds both.
    writeRaw(exchange.file(cp("звук.wav.0"_cp)), "RIFF-raw");
    CommandContext context;
    context.exchangeDir = exchange.path();
    context.activeTests = [] { return std::string("0~") + std::string(10, 'c') + "~T~5|"; };
    // The station asks in Windows-1251, as the question line names the file.
    EXPECT_EQ(runCommand("FGET" + cp("0_карта.jpg.0"_cp), context).body, "FILEJPEG-utf8");
    EXPECT_EQ(runCommand("FGET" + cp("звук.wav.0"_cp), context).body, "FILERIFF-raw");
    // A name with no copy under either encoding is answered with NOFL.
    EXPECT_EQ(runCommand("FGET" + cp("нет.jpg.0"_cp), context).body, "NOFL");

    // A record put under a Russian computer name is a UTF-8 file.
    const std::string record = cp("КАБИНЕТ5@45120377.res.0"_cp);
    // The body after '|' is the file content, here 40 bytes of 0x07. The record lands under its
    // UTF-8 name, and FDEL given the _cp name removes that same file.
    EXPECT_EQ(runCommand("FPUT" + record + "|" + std::string(40, '\x07'), context).body, "FPUT");
    EXPECT_TRUE(std::filesystem::exists(exchange.file("КАБИНЕТ5@45120377.res.0")));
    EXPECT_EQ(runCommand("FDEL" + record, context).body, "FDEL");
    EXPECT_FALSE(std::filesystem::exists(exchange.file("КАБИНЕТ5@45120377.res.0")));
}

TEST(RussianNamesOfReports, WorkbookArchiveNameIsUtf8AndFitsTheDisk) {
    using quizora::testing::analysedQuestion;
    using quizora::testing::kNoon;
    using quizora::testing::resultOf;
    TempDir dir;
    const std::vector<AnalysisQuestion> questions{analysedQuestion("0.Q", {{100, "A@1.3"}})};
    const std::vector<ResultEntry> results{resultOf("a", "A@1.3", 100, 5)};
    RecordingMessages messages;

    QuestionSheetData data{"Физика: 9 класс?"_cp, questions, results, {}};
    // The archive folder is given with a _cp name. The returned path keeps that form, while the
    // disk holds UTF-8 names. The ':', ' ' and '?' of the title become '_', so "Физика: 9 класс?"
    // yields "Физика__9_класс_" after the timestamp taken from kNoon.
    auto path = storeXlsArchive(dir.path() + cp("Отчёты XLS/"_cp), data, kNoon, messages);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, dir.path() + cp("Отчёты XLS/2024_05_17_10-15-00_Физика__9_класс_.xls"_cp));
    EXPECT_EQ(rawNames(dir.file("Отчёты XLS")),
              std::vector<std::string>{"2024_05_17_10-15-00_Физика__9_класс_.xls"});

    // A long Russian title: each letter takes two bytes on disk, and the name
    // must still be one the file system takes.
    const std::string title(200, "ж"_cp[0]);
    data.shortTitle = title;
    path = storeXlsArchive(dir.path() + cp("Отчёты XLS/"_cp), data, kNoon, messages);
    ASSERT_TRUE(path);
    const std::string name = path->substr(path->rfind('/') + 1);
    // The name is cut to fit kMaxDiskName, and the cut keeps the last letter and the ".xls"
    // ending.
    EXPECT_LE(diskNameLength(name), kMaxDiskName);
    EXPECT_TRUE(name.ends_with("ж.xls"_cp));
    EXPECT_TRUE(readFile(*path));
    EXPECT_TRUE(messages.entries.empty());
}

TEST(RussianNamesOfReports, PagesDatabaseAndLogInRussianFolders) {
    TempDir dir;
    const std::string folder = dir.path() + cp("Архив/"_cp);
    // All three writers below need the folder to exist.
    ASSERT_TRUE(makeDir(folder));
    RecordingMessages messages;
    WebReport report;
    report.lines = {"<p>x</p>"};
    report.sections = 1;
    // The page is found under the UTF-8 form of the _cp folder.
    ASSERT_TRUE(saveWebReport(folder + webReportName("2008-05-12_10-15-00"), report, messages));
    EXPECT_TRUE(std::filesystem::exists(dir.file("Архив/2008-05-12_10-15-00.html")));

    ASSERT_TRUE(appendToResultsDatabase(folder + "alltests", {cp("Иванов"_cp)}));
    // The file's content keeps the name's _cp bytes; only the folder name on disk changes
    // encoding.
    EXPECT_EQ(readFile(folder + "alltests"), "\r\n\r\n" + cp("Иванов"_cp) + "\r\n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("Архив/alltests")));

    // A fixed clock makes the log line predictable; the log is switched on before writing.
    ErrorLog log(folder + "quizsrv-errors.log", [] { return std::string("01.01.2026 10:00:00"); });
    log.setEnabled(true);
    log.log("x");
    EXPECT_EQ(dir.read("Архив/quizsrv-errors.log"), "01.01.2026 10:00:00 x\r\n");
    EXPECT_TRUE(messages.entries.empty());
}

TEST(RussianNamesOfReports, WebPageMediaFolderMatchesItsLinks) {
    TempDir tests;
    TempDir out;
    writeRaw(tests.file("карта.jpg"), "JPEG");
    WebExportRequest request;
    // The page name is a _cp string; on disk it and its media folder, named after it with
    // "_files", show in UTF-8.
    request.fileName = out.path() + cp("Проверка.htm"_cp);
    // Each question entry is its test folder, then '|', then the question line.
    request.questions = {tests.path() + "|" + questionLine(cp("карта.jpg"_cp))};
    request.title = "T";
    request.showWrong = ShowWrongAnswers::Yes;
    request.reportSaved = false;
    RecordingMessages messages;
    // A fixed seed makes the export repeat the same way each run.
    StdRandom random(1);
    ASSERT_EQ(saveWebPage(request, messages, random), WebExportResult::Saved);
    EXPECT_TRUE(messages.entries.empty());
    EXPECT_EQ(rawNames(out.path()), (std::vector<std::string>{"Проверка.htm", "Проверка_files"}));
    EXPECT_TRUE(std::filesystem::exists(out.file("Проверка_files/карта.jpg")));
    // The page is UTF-8, so its link names the file as the disk does.
    EXPECT_THAT(out.read("Проверка.htm"), HasSubstr("src=\"Проверка_files/карта.jpg\""));
}

}  // namespace
}  // namespace quizora::srv
