// The item statistics in the session window: while a run goes on, a
// question whose strong pupils do worse than its weak ones gets a red mark
// on its bar, and pointing at it shows its figures and the reason; the
// analysis report and workbook carry the statistics too.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "run_fixture.h"
#include "run_form_chart.h"

using namespace quizora;
using namespace quizora::srv;
using namespace quizora::testing;
using ::testing::HasSubstr;

TEST(RunStatsWindowTest, AMiskeyedQuestionIsMarkedWithItsReason) {
    RunFixture f;
    ASSERT_TRUE(f.start());
    ASSERT_TRUE(showAndWait(*f.form));
    TRunForm& form = *f.form;
    QTest::mouseClick(child<QPushButton>(&form, "StartBtn"), Qt::LeftButton);
    ASSERT_TRUE(f.run->started());
    ASSERT_GE(f.questionTexts().size(), 3u);
    // Six pupils: the three who answer questions 1 and 3 right get question
    // 2 wrong, the three others get only question 2 right.
    for (int p = 0; p < 6; ++p) {
        const bool strong = p < 3;
        const std::string n = std::to_string(p);
        f.writeStation({"WORK" + n + "@" + n, cp("Ученик ") + n, "05:00",
                        strong ? std::vector<int>{100, 0, 100} : std::vector<int>{0, 100, 0},
                        f.answers({{0, strong}, {1, !strong}, {2, strong}}), "3133" + n});
    }
    form.pollNow();
    auto* tabs = child<QTabWidget>(&form, "PageControl");
    tabs->setCurrentWidget(form.findChild<QWidget*>(QStringLiteral("AnalysisSheet")));

    auto* chart = child<AnalysisChart>(&form, "ChartImage");
    EXPECT_EQ(chart->flagged(), std::vector<int>{1});
    // The mark: deep red at the top of the second bar, none on the first.
    const QImage image = chart->grab().toImage();
    const int top = chart->picture().levels.level(100) + 2;
    const QColor marked = image.pixelColor(chart->barCentre(1).x(), top);
    const QColor plain = image.pixelColor(chart->barCentre(0).x(), top);
    EXPECT_EQ(marked, QColor(200, 0, 0));
    EXPECT_NE(plain, QColor(200, 0, 0));

    auto* label = child<QLabel>(&form, "StatsLabel");
    auto* memo = child<QWidget>(&form, "AnalysisMemo");
    QApplication::processEvents();
    const QSize window = form.size();
    const QRect memoPlace = memo->geometry();
    QTest::mouseMove(chart, chart->barCentre(1));
    ASSERT_TRUE(waitUntil([&] { return label->isVisible(); }));
    // Pointing at the flagged question moves nothing: the text below keeps
    // its place and size, the window its size.
    QApplication::processEvents();
    EXPECT_EQ(memo->geometry(), memoPlace);
    EXPECT_EQ(form.size(), window);
    EXPECT_THAT(label->text().toStdString(), HasSubstr("Ответили: 6"));
    EXPECT_THAT(label->text().toStdString(),
                HasSubstr("Отрицательная дискриминация: сильные ученики отвечают хуже слабых"));
    // A sound question: its figures, no reason.
    QTest::mouseMove(chart, chart->barCentre(0));
    ASSERT_TRUE(
        waitUntil([&] { return !label->text().contains(QStringLiteral("дискриминация:")); }));
    EXPECT_THAT(label->text().toStdString(), HasSubstr("дискр. 1.00"));

    // The analysis report ends with the statistics and names the question;
    // F4 writes the statistics workbook beside the per-question one.
    f.files.answers.push_back(f.data() + "analysis.txt");
    child<QPushButton>(&form, "ASaveBtn")->click();
    ASSERT_TRUE(waitUntil([&] { return f.dir().exists("data/analysis.txt"); }));
    EXPECT_THAT(f.readData("analysis.txt"), HasSubstr(cp("Возможна ошибка в ключе:")));
    f.files.answers.push_back(f.data() + "questions.xls");
    QTest::keyClick(&form, Qt::Key_F4);
    ASSERT_TRUE(waitUntil([&] { return f.dir().exists("data/questions_stat.xls"); }));
    EXPECT_TRUE(f.dir().exists("data/questions.xls"));

    // Closing with the full archive on: the stored web page has them too.
    child<QToolButton>(&form, "FullArchiveSB")->click();
    form.reject();
    ASSERT_TRUE(f.dir().exists("data/DB/2024-05-17_10-15-00.html"));
    const std::string page = f.readData("DB/2024-05-17_10-15-00.html");
    EXPECT_THAT(page, HasSubstr("Статистика вопросов:"));
    EXPECT_THAT(page, HasSubstr("Отрицательная дискриминация"));
}
