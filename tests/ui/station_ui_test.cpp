// The pupil's station with its windows against the server's own session
// engine, over a shared folder and over TCP: the pupil sees the running
// test, registers, answers all six kinds of question by mouse and by keys,
// puts one off and answers it later; the records on disk and the end
// window show what the engine computed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <map>

#include "exchange_names.h"
#include "rich_text_view.h"
#include "station_fixture.h"
#include "text_util.h"

namespace {

using namespace quizora;
using namespace quizora::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The string and matching answers pack several parts into one text with the separators shown. The
// log checks below show "cat" and "Москва <-> (Россия)" judged right.
std::vector<TQuest> sixKinds() {
    return {
        question("Столица России?", kKindOne, {{"Москва", 1}, {"Париж", 0}, {"Берлин", 0}}),
        question("Отметьте чётные числа", kKindAll, {{"2", 1}, {"3", 0}, {"4", 1}, {"5", 0}}),
        question("Сколько будет 2+2?", kKindNumber, {{"4", 1}}),
        question("Кошка по-английски", kKindString, {{"cat$%$kitty", 1}}),
        question("Цвет флага России", kKindVariants, {{"белый", 1}, {"синий", 1}, {"красный", 1}}),
        question("Соотнесите столицы и страны", kKindMatching,
                 {{"Москва&#&Россия", 1}, {"Париж&#&Франция", 1}, {"Берлин&#&Германия", 1}}),
    };
}

// Returns an empty string when no view with that name exists, so text comparisons simply fail
// instead of crashing.
QString plain(QWidget* form, const QString& name) {
    auto* view = form->findChild<RichTextView*>(name);
    return view ? view->toPlainText().trimmed() : QString();
}

// The row (1..5) whose answer text is `text`.
int rowOf(QWidget* form, const char* text) {
    for (int i = 1; i <= kMaxAnswers; ++i) {
        auto* label = form->findChild<RichTextView*>(QStringLiteral("ALabel%1").arg(i));
        if (label && !label->isHidden() && plain(form, label->objectName()) == text) return i;
    }
    ADD_FAILURE() << "no row " << text;
    return 1;
}

template <typename T>
T* row(QWidget* form, const char* base, int i) {
    // The object name is the base plus the number, for example "RB" and 2 give "RB2". The result
    // is null when no such child exists.
    return form->findChild<T*>(QString::fromLatin1(base) + QString::number(i));
}

// The parameter chooses the exchange: false uses the shared folder and true uses TCP, as the suite
// names below show.
class StationWindows : public ::testing::TestWithParam<bool> {
protected:
    StationFixture m_station;

    void startOver(const std::string& testDir, int session, std::vector<std::string> settings = {},
                   int minutes = 0) {
        const bool tcp = GetParam();
        // A port is opened only for TCP. The shared-folder mode writes 0 into the settings.
        const int port = tcp ? m_station.server().listen() : 0;
        ASSERT_TRUE(m_station.server().announce(testDir, session, 1, minutes));
        m_station.writeSettings(settings, tcp, port);
        ASSERT_TRUE(m_station.startStation());
    }

    // Answers the question on screen by its text; some by mouse, some by keys.
    void answerShown() {
        cln::TMainForm* form = m_station.mainForm();
        ASSERT_TRUE(form);
        // Keys and clicks go to the active window, so the test waits for the form to be active
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        const QString text = plain(form, "QRichEdit");
        auto* ok = child<QPushButton>(form, "OKBtn");
        auto* edit = child<QLineEdit>(form, "ValueEdit");
        if (text.contains(QStringLiteral("Столица"))) {
            // Mouse: the answer's text chooses it; its band lights up.
            const int r = rowOf(form, "Москва");
            QTest::mouseClick(row<RichTextView>(form, "ALabel", r)->viewport(), Qt::LeftButton);
            EXPECT_TRUE(row<QRadioButton>(form, "RB", r)->isChecked());
            EXPECT_TRUE(row<QWidget>(form, "SPanel", r)->isVisible());
            QTest::mouseClick(ok, Qt::LeftButton);
        } else if (text.contains(QStringLiteral("чётные"))) {
            // Keys: a digit ticks its row, Enter answers.
            QTest::keyClick(form, static_cast<Qt::Key>(Qt::Key_0 + rowOf(form, "2")));
            QTest::keyClick(form, static_cast<Qt::Key>(Qt::Key_0 + rowOf(form, "4")));
            EXPECT_TRUE(row<QCheckBox>(form, "CB", rowOf(form, "4"))->isChecked());
            QTest::keyClick(form, Qt::Key_Return);
        } else if (text.contains(QStringLiteral("2+2"))) {
            EXPECT_TRUE(edit->hasFocus());
            // The number field refuses the letter, so typing "x4" leaves only "4".
            QTest::keyClicks(edit, QStringLiteral("x4"));  // a number takes digits only
            EXPECT_EQ(edit->text(), QStringLiteral("4"));
            QTest::keyClick(edit, Qt::Key_Return);
        } else if (text.contains(QStringLiteral("Кошка"))) {
            // Spaces and capitals around "CAT" are still judged right, as the log's "cat (cat)"
            // line checks.
            QTest::keyClicks(edit, QStringLiteral("  CAT "));
            QTest::mouseClick(ok, Qt::LeftButton);
        } else if (text.contains(QStringLiteral("флага"))) {
            typeText(edit, QStringLiteral("Синий"));
            QTest::keyClick(edit, Qt::Key_Enter);
        } else if (text.contains(QStringLiteral("Соотнесите"))) {
            const std::map<QString, QString> pairs = {
                {QStringLiteral("Москва"), QStringLiteral("Россия")},
                {QStringLiteral("Париж"), QStringLiteral("Франция")},
                {QStringLiteral("Берлин"), QStringLiteral("Германия")}};
            // For each row, the index of the wanted country is looked up by the row's capital. The
            // row's digit key moves focus to its list, and Down is pressed from the current index,
            // so current 0 and wanted 2 means two presses.
            for (int i = 1; i <= 3; ++i) {
                auto* list = row<QComboBox>(form, "BCombo", i);
                ASSERT_TRUE(list->isVisible());
                const int want =
                    list->findText(pairs.at(plain(form, QStringLiteral("ALabel%1").arg(i))));
                ASSERT_GE(want, 0);
                // A digit takes the focus to its row's list; arrows choose.
                QTest::keyClick(form, static_cast<Qt::Key>(Qt::Key_0 + i));
                ASSERT_TRUE(list->hasFocus());
                for (int k = list->currentIndex(); k < want; ++k)
                    QTest::keyClick(list, Qt::Key_Down);
                EXPECT_EQ(list->currentIndex(), want);
            }
            // Return on the last list sends the whole matching answer.
            QTest::keyClick(row<QComboBox>(form, "BCombo", 3), Qt::Key_Return);
        } else {
            FAIL() << "unexpected question " << text.toStdString();
        }
    }
};

TEST_P(StationWindows, APupilRegistersAnswersEveryKindAndSeesTheResult) {
    const std::string test = m_station.makeTest("six", "Шесть видов", 20, sixKinds());
    startOver(test, 3);
    cln::TStartForm* start = m_station.startForm();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->windowTitle(), QStringLiteral("Тест - Клиент"));
    ASSERT_TRUE(m_station.waitForTest("Шесть видов"));
    // One running test is chosen by itself: no prompt, the button works.
    auto* connect = child<QPushButton>(start, "ConnectBtn");
    EXPECT_EQ(connect->text(), QStringLiteral("Зарегистрироваться"));
    EXPECT_TRUE(connect->isEnabled());
    // With only one running test it is chosen by itself, so the prompt stays hidden.
    EXPECT_TRUE(child<QLabel>(start, "PromptPanel")->isHidden());

    QString result;
    QString mark;
    bool timeUpIcon = true;
    m_station.whenEndWindowShows([&](cln::TInfoForm& info) {
        result = child<QLabel>(&info, "ResLabel")->text();
        mark = child<QLabel>(&info, "MarkLabel")->text();
        timeUpIcon = child<QLabel>(&info, "Image2")->isVisible();
    });
    // The name is typed with spaces around it, and the record's first line holds it trimmed.
    m_station.registerAs("  Иванов ");
    cln::TMainForm* form = m_station.mainForm();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(child<QLabel>(form, "TestNameLabel")->text(), QStringLiteral("Шесть видов"));
    EXPECT_EQ(child<QLabel>(form, "QMoreLabel")->text(), QStringLiteral("6"));

    // The first question is put off and comes back after the others.
    const QString first = plain(form, "QRichEdit");
    // Further puts the first question off. It must come back after the other five within the six
    // rounds of answering.
    QTest::mouseClick(child<QPushButton>(form, "FurtherBtn"), Qt::LeftButton);
    EXPECT_NE(plain(form, "QRichEdit"), first);
    for (int i = 0; i < 6 && !m_station.ui().programEnded(); ++i) {
        SCOPED_TRACE(i);
        answerShown();
        // Stops at the first failed round so that later rounds do not pile up failures from a
        // wrong screen.
        if (HasFailure()) return;
    }
    ASSERT_TRUE(m_station.ui().programEnded()) << plain(form, "QRichEdit").toStdString();
    // No message box may appear. If one did, its text is printed converted from cp1251.
    EXPECT_TRUE(m_station.messages().entries.empty())
        << cp1251ToUtf8(m_station.messages().texts()[0]);

    // What the engine computed is what the window showed and the disk holds.
    const ResultTotals& totals = m_station.flow().test()->totals();
    EXPECT_EQ(totals.rightCount, 6);
    EXPECT_EQ(totals.score, 100);
    EXPECT_EQ(result, QStringLiteral("Вы ответили правильно на 6 вопросов из 6.\n"
                                     "Результат: 100 баллов из 100."));
    EXPECT_EQ(mark, QString::number(totals.mark));
    EXPECT_FALSE(timeUpIcon);

    const auto results = m_station.server().stationFiles(kResultKind);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_THAT(results[0], ::testing::StartsWith("WORK1@45120377.res.3."));
    // The character after the prefix is not "0", so this is a normal end, unlike a give-up.
    EXPECT_NE(results[0].substr(std::string("WORK1@45120377.res.3.").size(), 1), "0");
    const auto record = m_station.server().readStationFile(results[0]);
    EXPECT_EQ(record, m_station.flow().test()->records().resultLines());
    // Eight lines: the name, the time field and one score for each of the six questions.
    ASSERT_EQ(record.size(), 8u);
    EXPECT_EQ(record[0], cp("Иванов"));
    EXPECT_THAT(std::vector<std::string>(record.begin() + 2, record.end()),
                ElementsAre("100", "100", "100", "100", "100", "100"));
    const auto logs = m_station.server().stationFiles(kLogKind);
    ASSERT_EQ(logs.size(), 1u);
    const std::string log =
        cp1251ToUtf8(joinLinesCrLf(m_station.server().readStationFile(logs[0])));
    EXPECT_THAT(log, HasSubstr("  4 (4)  верно"));
    EXPECT_THAT(log, HasSubstr("  cat (cat)  верно"));
    EXPECT_THAT(log, HasSubstr("  + Москва <-> (Россия)  верно"));

    // The server's table shows the pupil with the same result.
    m_station.server().poll();
    const auto& grid = m_station.server().run()->monitor()->grid();
    EXPECT_THAT(cp1251ToUtf8(grid.cell(0, 1)), HasSubstr("Иванов"));
    EXPECT_THAT(grid.cell(2, 1), HasSubstr("100"));
}

INSTANTIATE_TEST_SUITE_P(Modes, StationWindows, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tcp" : "Directory"; });

}  // namespace
