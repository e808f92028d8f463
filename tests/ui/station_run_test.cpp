// The ways a test ends on the station's windows, and what they leave on
// disk: giving up, running out of time, Resume to a second test. A hostile
// package shows the default picture without a message or a crash, and a
// second copy of the program brings the first forward.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "exchange_names.h"
#include "magnify_form.h"
#include "picture_fixtures.h"
#include "rich_text_view.h"
#include "startup/station_startup.h"
#include "station_fixture.h"
#include "text_util.h"

namespace {

using namespace quizora;
using namespace quizora::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The suffix of a final record name after «PREFIX.res.N».
std::string finalSuffix(const std::string& name, int session) {
    const std::string running = "WORK1@45120377.res." + std::to_string(session);
    EXPECT_THAT(name, ::testing::StartsWith(running + "."));
    // The suffix keeps its leading dot, so callers compare it with ".0" and not "0".
    return name.substr(running.size());
}

// Questions are taken from the front of three fixed ones. numbers(1) is only "Один плюс один", and
// numbers(2)[1] is "Два плюс два".
std::vector<TQuest> numbers(int n) {
    std::vector<TQuest> out;
    static const char* texts[] = {"Один плюс один", "Два плюс два", "Три плюс три"};
    static const char* sums[] = {"2", "4", "6"};
    for (int i = 0; i < n; ++i) out.push_back(question(texts[i], kKindNumber, {{sums[i], 1}}));
    return out;
}

// Answers every number question on screen rightly.
void answerRightly(cln::TMainForm* form) {
    // The shown text picks the sum to type, so one call answers exactly the question on screen. A
    // text matching none of the three words types nothing.
    const QString text = questionText(form);
    if (text.contains(QStringLiteral("Один"))) typeAnswer(form, "2");
    if (text.contains(QStringLiteral("Два"))) typeAnswer(form, "4");
    if (text.contains(QStringLiteral("Три"))) typeAnswer(form, "6");
}

// Giving up is tried twice. The first close of the test window is answered No and the test goes
// on. The second is answered Yes and the records end early, with no end window.
TEST(StationRun, GivingUpAsksFirstThenWritesTheEarlyEndAndNoEndWindow) {
    StationFixture s;
    ASSERT_TRUE(s.server().announce(s.makeTest("t", "Сложение", 10, numbers(3)), 4));
    s.writeSettings({});
    ASSERT_TRUE(s.startStation());
    ASSERT_TRUE(s.waitForTest("Сложение"));
    bool endWindow = false;
    s.whenEndWindowShows([&](cln::TInfoForm&) { endWindow = true; });
    s.registerAs("Петров");
    cln::TMainForm* form = s.mainForm();
    ASSERT_TRUE(form);
    answerRightly(form);

    // No: the test goes on.
    s.messages().answers = {false, true};
    // Closing the window asks the give-up question first. With No the window stays visible and the
    // program keeps running.
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(s.ui().programEnded());
    // Yes: the records end early and the program ends.
    form->close();
    ASSERT_TRUE(s.ui().programEnded());
    EXPECT_FALSE(endWindow);
    const std::string giveUp =
        cp("Вы ответили не на все вопросы теста. Вы действительно хотите закончить тестирование?");
    // Both closes asked the same question, so the recorder holds it twice.
    EXPECT_THAT(s.messages().texts(), ElementsAre(giveUp, giveUp));

    const auto results = s.server().stationFiles(kResultKind);
    ASSERT_EQ(results.size(), 1u);
    // An early end leaves a final record whose name suffix starts with ".0". The time-out test
    // below checks that its suffix does not.
    EXPECT_THAT(finalSuffix(results[0], 4), ::testing::StartsWith(".0"));
    const auto record = s.server().readStationFile(results[0]);
    // Three lines: the name, a time field, and one score for the only question answered before
    // giving up.
    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(record[0], cp("Петров"));
    EXPECT_EQ(record[2], "100");
}

TEST(StationRun, TimeUpEndsTheTestWithItsIconAndMessage) {
    StationFixture s;
    // A two-minute test in session 5. The time label therefore starts at "2 мин 0 сек".
    ASSERT_TRUE(s.server().announce(s.makeTest("t", "Сложение", 2, numbers(3)), 5));
    s.writeSettings({});
    ASSERT_TRUE(s.startStation());
    ASSERT_TRUE(s.waitForTest("Сложение"));
    QString message;
    bool timeIcon = false;
    bool normalIcon = true;
    // The labels are read inside the callback, while the end window is shown, and kept for the
    // checks after the program ends.
    s.whenEndWindowShows([&](cln::TInfoForm& info) {
        message = child<QLabel>(&info, "MsgLabel")->text();
        timeIcon = child<QLabel>(&info, "Image2")->isVisible();
        normalIcon = child<QLabel>(&info, "Image1")->isVisible();
    });
    s.registerAs("Сидорова");
    cln::TMainForm* form = s.mainForm();
    ASSERT_TRUE(form);
    auto* left = child<QLabel>(form, "TimeMoreLabel");
    EXPECT_EQ(left->text(), QStringLiteral("2 мин 0 сек"));

    // The window's own clock, one second on.
    s.pacer().skip(Millis(1000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return left->text() == QStringLiteral("1 мин 59 сек"); }));
    // Behind with the answers: the time gauge is red.
    EXPECT_THAT(child<QProgressBar>(form, "TimeGauge")->styleSheet().toStdString(),
                HasSubstr("#d00000"));
    answerRightly(form);
    // Only one of three questions is answered. Two skips of 60000 ms then bring the total to 1 +
    // 60 + 60 = 121 seconds, past the 120 allowed, so the second skip ends the test on time.
    s.pacer().skip(Millis(60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return left->text() == QStringLiteral("59 сек"); }));
    s.pacer().skip(Millis(60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.ui().programEnded(); }));

    EXPECT_EQ(message, QStringLiteral("Время, отведенное на тест, закончилось. Все ответы, которые "
                                      "вы успели отправить на сервер, сохранены."));
    EXPECT_TRUE(timeIcon);
    EXPECT_FALSE(normalIcon);
    const auto results = s.server().stationFiles(kResultKind);
    ASSERT_EQ(results.size(), 1u);
    // Running out of time is not an early end, so the suffix must not start with ".0".
    EXPECT_THAT(finalSuffix(results[0], 5), ::testing::Not(::testing::StartsWith(".0")));
    const auto record = s.server().readStationFile(results[0]);
    ASSERT_EQ(record.size(), 3u);
    // The time field holds the full allotted two minutes.
    EXPECT_EQ(record[1], "02:00");
}

TEST(StationRun, ResumeLeadsToASecondTestAndClosingRegistrationEnds) {
    StationFixture s;
    const std::string first = s.makeTest("a", "Первый", 10, numbers(1));
    // The second test has a single question, the two-plus-two one, so its record carries one
    // score.
    const std::string second = s.makeTest("b", "Второй", 10, {numbers(2)[1]});
    ASSERT_TRUE(s.server().announce(first, 1));
    // With Resume=1 the station goes back to registration after a test instead of ending the
    // program.
    s.writeSettings({"Resume=1"});
    ASSERT_TRUE(s.startStation());
    int endWindows = 0;
    s.whenEndWindowShows([&](cln::TInfoForm&) { ++endWindows; });

    ASSERT_TRUE(s.waitForTest("Первый"));
    s.registerAs("Кузнецов");
    ASSERT_TRUE(s.mainForm());
    answerRightly(s.mainForm());
    // The first test ends with one end window. Then the test window is hidden and a new
    // registration window is shown.
    EXPECT_EQ(endWindows, 1);
    // Back to a fresh registration window; the test window waits hidden.
    ASSERT_TRUE(s.startForm());
    EXPECT_TRUE(s.startForm()->isVisible());
    EXPECT_FALSE(s.mainForm()->isVisible());
    EXPECT_FALSE(s.ui().programEnded());

    // The server closes the first run before announcing the second under session 2. The station
    // must then find the new test by itself.
    s.server().closeRun();
    ASSERT_TRUE(s.server().announce(second, 2));
    ASSERT_TRUE(s.waitForTest("Второй"));
    auto* list = child<QComboBox>(s.startForm(), "TestsCB");
    // The finished first test must be gone from the registration list, so findText returns -1.
    EXPECT_EQ(list->findText(QStringLiteral("Первый")), -1);
    s.registerAs("Кузнецов");
    cln::TMainForm* form = s.mainForm();
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(child<QLabel>(form, "TestNameLabel")->text(), QStringLiteral("Второй"));
    EXPECT_THAT(questionText(form).toStdString(), HasSubstr("Два"));
    answerRightly(form);
    EXPECT_EQ(endWindows, 2);
    const auto results = s.server().stationFiles(kResultKind);
    // After both tests the server lists a single result file. It holds the second test's line: the
    // name, "00:00" and one score of 100.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_THAT(s.server().readStationFile(results[0]),
                ElementsAre(cp("Кузнецов"), "00:00", "100"));

    // The pupil leaves at the next registration window.
    ASSERT_TRUE(s.startForm());
    // Closing the registration window asks whether to refuse testing. Yes ends the program, and
    // that question is the last message recorded.
    s.messages().answers = {true};
    s.startForm()->close();
    EXPECT_TRUE(s.ui().programEnded());
    EXPECT_EQ(s.messages().texts().back(),
              cp("Вы действительно хотите отказаться от тестирования?"));
}

TEST(StationRun, AHostilePackageShowsTheDefaultPictureAndNothingElse) {
    StationFixture s;
    const std::string dir = s.dir().path() + "tests/bad/";
    // Five pictures go into the test folder: an oversized bitmap, a cut-off JPEG, a file that is
    // not a picture, a proper 120×90 JPEG and a PNG.
    s.dir().write("tests/bad/huge.bmp", hugeBmp().toStdString());
    s.dir().write("tests/bad/cut.jpg", truncatedJpeg().toStdString());
    s.dir().write("tests/bad/fake.gif", notAPicture().toStdString());
    s.dir().write("tests/bad/good.jpg", encodedPicture("JPEG", 120, 90).toStdString());
    s.dir().write("tests/bad/odd.png", encodedPicture("PNG").toStdString());
    // A sound comes too: its button shows, and goes with the next question.
    s.dir().write("tests/bad/beep.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
    TQuest sound = question("sound", kKindNumber, {{"1", 1}});
    sound.Sound = "beep.wav";
    // The test is written under tests/bad/, and the same folder is announced below as session 6.
    s.makeTest("bad", "Картинки", 10,
               {sound, question("huge", kKindNumber, {{"1", 1}}, "huge.bmp"),
                question("cut", kKindNumber, {{"1", 1}}, "cut.jpg"),
                question("fake", kKindNumber, {{"1", 1}}, "fake.gif"),
                question("good", kKindNumber, {{"1", 1}}, "good.jpg"),
                question("odd", kKindNumber, {{"1", 1}}, "odd.png")});
    ASSERT_TRUE(s.server().announce(dir, 6));
    s.writeSettings({});
    ASSERT_TRUE(s.startStation());
    ASSERT_TRUE(s.waitForTest("Картинки"));
    s.registerAs("Смирнов");
    cln::TMainForm* form = s.mainForm();
    ASSERT_TRUE(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // The spy counts each pictureSettled signal. It is cleared after every question, so the next
    // wait sees only that question's signal.
    QSignalSpy settled(form, &cln::TMainForm::pictureSettled);
    auto* magnify = child<QToolButton>(form, "MagnifyBtn");
    auto* soundBtn = child<QToolButton>(form, "SoundBtn");
    int seen = 0;
    // The loop stops after six questions even if the program has not ended, so a stuck window
    // cannot spin it forever.
    while (!s.ui().programEnded() && seen < 6) {
        ++seen;
        const std::string name = questionText(form).trimmed().toStdString();
        SCOPED_TRACE(name);
        if (name == "sound") {
            // Only the sound question shows the sound button. Every other question checks that it
            // has gone.
            ASSERT_TRUE(QTest::qWaitFor([&] { return soundBtn->isVisible(); }, 10000));
            QTest::mouseClick(soundBtn, Qt::LeftButton);  // again, silently here
        } else {
            EXPECT_FALSE(soundBtn->isVisible());
        }
        // The PNG question and the sound question are not waited on for pictureSettled. The PNG
        // question produces a message instead, and the sound question has no picture.
        if (name != "odd" && name != "sound") {
            ASSERT_TRUE(QTest::qWaitFor([&] { return settled.count() > 0; }, 10000));
            settled.clear();
        }
        if (name == "good") {
            // Only the good JPEG shows as a picture, at its real size, with the magnify button
            // enabled.
            EXPECT_EQ(form->pictureMode(), cln::TMainForm::PictureMode::Picture);
            EXPECT_EQ(form->picture().size(), QSize(120, 90));
            EXPECT_TRUE(magnify->isEnabled());
            // The picture can be copied; the question text cannot.
            QApplication::clipboard()->clear();
            // Focus is put on the OK button before Ctrl+C, so the copy is handled by the form. The
            // clipboard must then hold the 120×90 image.
            child<QPushButton>(form, "OKBtn")->setFocus();
            QTest::keyClick(form, Qt::Key_C, Qt::ControlModifier);
            EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(120, 90));

            QString caption;
            // The handler reads the magnify window's title and accepts it, so the modal window
            // returns and the loop can continue.
            whenModalOpens<cln::TMagnifyForm>([&](cln::TMagnifyForm* m) {
                caption = m->windowTitle();
                m->accept();
            });
            QTest::mouseClick(magnify, Qt::LeftButton);
            EXPECT_EQ(caption, QStringLiteral("Рисунок к вопросу"));
        } else {
            // The bitmap, the cut JPEG and the fake GIF all fall back to the default picture with
            // magnify disabled, and none of them raises a message.
            EXPECT_EQ(form->pictureMode(), cln::TMainForm::PictureMode::Default);
            EXPECT_FALSE(magnify->isEnabled());
        }
        // Every question's only right answer is "1", so after six answers the test is done.
        typeAnswer(form, "1");
    }
    EXPECT_TRUE(s.ui().programEnded());
    EXPECT_EQ(seen, 6);
    // Only the picture of a kind a station does not take says so.
    EXPECT_THAT(
        s.messages().texts(),
        ElementsAre(cp("Неизвестное расширение файла '.png'. Ошибка загрузки иллюстрации.")));
}

TEST(StationRun, APictureThatArrivesAfterItsQuestionIsNeverShownWithTheNext) {
    StationFixture s;
    const std::string dir = s.dir().path() + "tests/late/";
    s.dir().write("tests/late/late.jpg", encodedPicture("JPEG", 64, 48).toStdString());
    s.makeTest("late", "Поздно", 10,
               {question("first", kKindNumber, {{"1", 1}}, "late.jpg"),
                question("second", kKindNumber, {{"1", 1}})});
    ASSERT_TRUE(s.server().announce(dir, 7));
    s.writeSettings({});
    ASSERT_TRUE(s.startStation());
    ASSERT_TRUE(s.waitForTest("Поздно"));
    // The copy of the picture goes missing as soon as the test has started,
    // so the first question's fetch waits for it.
    const std::string copy = s.exchangeDir() + "late.jpg.7";
    std::string bytes;
    // The hook runs when the test starts. It keeps the copy's bytes and removes the file, so the
    // first question's fetch finds nothing and has to wait.
    s.server().onStarted = [&] {
        bytes = readFile(copy).value_or("");
        std::filesystem::remove(copy);
    };
    s.registerAs("Орлов");
    cln::TMainForm* form = s.mainForm();
    ASSERT_TRUE(form);
    // Non-empty bytes show the hook ran and the copy existed.
    ASSERT_FALSE(bytes.empty());
    // The first question shown may be either one, so Further is pressed until "first" is on
    // screen.
    if (questionText(form).trimmed() != QStringLiteral("first"))
        QTest::mouseClick(child<QPushButton>(form, "FurtherBtn"), Qt::LeftButton);
    ASSERT_EQ(questionText(form).trimmed(), QStringLiteral("first"));
    EXPECT_EQ(form->pictureMode(), cln::TMainForm::PictureMode::Default);
    // The picture comes back once the pupil has moved on.
    QTest::mouseClick(child<QPushButton>(form, "FurtherBtn"), Qt::LeftButton);
    ASSERT_EQ(questionText(form).trimmed(), QStringLiteral("second"));
    // The copy is put back while "second" is shown. The 300 ms wait gives a late load time to
    // arrive, and "second" must still show the default picture.
    writeFileAtomic(copy, bytes);
    QTest::qWait(300);
    EXPECT_EQ(form->pictureMode(), cln::TMainForm::PictureMode::Default);
    // Back at the first question its picture comes.
    QSignalSpy settled(form, &cln::TMainForm::pictureSettled);
    // With two questions, Further from "second" goes back to "first". Its picture now loads and
    // settles.
    QTest::mouseClick(child<QPushButton>(form, "FurtherBtn"), Qt::LeftButton);
    ASSERT_EQ(questionText(form).trimmed(), QStringLiteral("first"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled.count() > 0; }, 10000));
    EXPECT_EQ(form->pictureMode(), cln::TMainForm::PictureMode::Picture);
}

TEST(StationStart, ASecondCopyWarnsAndBringsTheFirstForward) {
    StationFixture s;
    s.writeSettings({});
    // Both copies are built from the same options, so they share the runtime and config folders.
    auto options = [&] {
        cln::StationStartup::Options o;
        o.runtimeDir = s.dir().path() + "run/";
        o.configFolder = s.dir().path() + "cfg/";
        return o;
    };
    RecordingMessages firstBoxes;
    RecordingMessages secondBoxes;
    cln::StationStartup firstStart(options(), firstBoxes);
    cln::StationStartup secondStart(options(), secondBoxes);
    cln::StationUi firstUi(firstBoxes, false);
    cln::StationUi secondUi(secondBoxes, false);
    QtPacer pacer;
    StdRandom random(1);
    // The two flows share one pacer and one random source seeded with 1. Each flow has its own
    // message recorder and UI.
    cln::StationFlow first(cln::stationStart(firstStart, firstUi),
                           cln::FlowServices{pacer, firstBoxes, random, nullptr}, firstUi);
    cln::StationFlow second(cln::stationStart(secondStart, secondUi),
                            cln::FlowServices{pacer, secondBoxes, random, nullptr}, secondUi);
    firstUi.attach(first);
    secondUi.attach(second);
    QSignalSpy forward(&firstUi, &cln::StationUi::broughtForward);
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(firstUi.startForm());
    // The second start fails: the program ends before any registration window opens, and exactly
    // one warning is recorded.
    EXPECT_FALSE(second.start());
    EXPECT_TRUE(secondUi.programEnded());
    EXPECT_EQ(secondUi.startForm(), nullptr);
    ASSERT_EQ(secondBoxes.entries.size(), 1u);
    EXPECT_EQ(secondBoxes.entries[0].kind, RecordingMessages::Entry::Warning);
    EXPECT_EQ(secondBoxes.entries[0].text,
              cp("Повторный запуск: одна копия клиентской программы уже запущена."));
    // The first copy is brought forward exactly once within five seconds, and it shows no message
    // of its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return forward.count() == 1; }, 5000));
    EXPECT_TRUE(firstBoxes.entries.empty());
}

}  // namespace
