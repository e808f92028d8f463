// The station's windows one by one: the registration window's list,
// prompt, button, refusals, log key and full screen; the test window's
// widths, font keys, scroll arrow, uncopyable text and refusals; the end
// window's layouts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include "answer_box.h"
#include "dpi_scale.h"
#include "guarded.h"
#include "log_tcp_form.h"
#include "random_source.h"
#include "registration/registration.h"
#include "rich_text_view.h"
#include "station_fixture.h"
#include "stay_on_top.h"
#include "testing/end_window.h"
#include "testing/question_view.h"

namespace {

using namespace quizora;
using namespace quizora::testing;
using ::testing::ElementsAre;

// The same code goes with every announcement that Announcements publishes; the tests below compare
// only titles and sessions, never this value.
const std::string kCode = "\x21\x42\x63\x84\xA5\xC6\xE7\x08\x29\x4A";

// Stands in for servers that publish running tests into the exchange folder, one ServerExchange
// per session, so the registration window's list has entries. Each exchange is kept in m_runs
// until the Announcements object is destroyed, instead of being dropped right after publishing.
class Announcements {
public:
    explicit Announcements(const std::string& dir) : m_dir(dir) {}
    // Each call builds a new exchange under its own session number and publishes `title` after
    // converting it with cp, as the station's files are Windows-1251.
    void publish(int session, const char* title) {
        auto ex = std::make_unique<srv::ServerExchange>(m_dir, session, exchangeKey(), m_pacer,
                                                        m_messages, m_table, nullptr);
        // ASSERT_TRUE in a void helper returns from publish only: a failed announcement is
        // recorded as a fatal failure and the exchange is not stored, but the calling test keeps
        // running.
        ASSERT_TRUE(ex->publishAnnouncement(kCode, cp(title), 10));
        m_runs.push_back(std::move(ex));
    }

private:
    std::string m_dir;
    RealPacer m_pacer;
    SilentMessages m_messages;
    LocalTestTable m_table;
    std::vector<std::unique_ptr<srv::ServerExchange>> m_runs;
};

// Collects the combo box's item texts in their order, so a whole list can be compared at once; an
// empty box gives an empty list.
QStringList listed(QComboBox* cb) {
    QStringList out;
    for (int i = 0; i < cb->count(); ++i) out << cb->itemText(i);
    return out;
}

TEST(RegistrationWindow, ListPromptButtonAndRefusals) {
    StationFixture s;
    s.writeSettings({});
    ASSERT_TRUE(s.startStation());
    cln::TStartForm* form = s.startForm();
    ASSERT_TRUE(form);
    auto* cb = child<QComboBox>(form, "TestsCB");
    auto* button = child<QPushButton>(form, "ConnectBtn");
    auto* prompt = child<QLabel>(form, "PromptPanel");
    auto* name = child<QLineEdit>(form, "NameEdit");
    EXPECT_EQ(child<QStatusBar>(form, "StatusBar")->currentMessage(),
              QStringLiteral(" Введите свою фамилию и выберите тест"));
    // Nothing runs: the button says so and cannot be pressed.
    EXPECT_EQ(button->text(), QStringLiteral("Не запущен ни один тест"));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(prompt->isVisible());

    Announcements servers(s.exchangeDir());
    servers.publish(1, "10 класс");
    servers.publish(2, "9 класс");
    servers.publish(3, "Алгебра");
    // Only the last title is waited for; the next check then requires all three, in an order that
    // differs from the order they were published in.
    ASSERT_TRUE(s.waitForTest("Алгебра"));
    EXPECT_EQ(listed(cb), (QStringList{QStringLiteral("9 класс"), QStringLiteral("10 класс"),
                                       QStringLiteral("Алгебра")}));
    // Several tests and none chosen: the prompt lies over the list.
    EXPECT_EQ(cb->currentIndex(), -1);
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->text(), QStringLiteral("Выберите тест"));
    EXPECT_EQ(prompt->geometry().topLeft(),
              cb->geometry().topLeft() + QPoint(dpiScaled(5), dpiScaled(4)));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("Зарегистрироваться"));
    // Own-drawn rows of 16 pixels.
    EXPECT_EQ(cb->view()->sizeHintForRow(0), dpiScaled(cln::TStartForm::kRowHeight));

    // Enter with a surname of spaces, then with no test chosen.
    typeText(name, QStringLiteral("   "));
    // Each Enter here raises one message, so the two expected texts below follow the order of
    // these two attempts.
    QTest::keyClick(name, Qt::Key_Return);
    typeText(name, QStringLiteral("Иванов"));
    QTest::keyClick(name, Qt::Key_Return);
    // RecordingMessages holds the texts in Windows-1251, hence cp on the expected strings.
    EXPECT_THAT(s.messages().texts(), ElementsAre(cp("Фамилия не может быть пустой!"),
                                                  cp("Не выбран ни один из тестов")));
    EXPECT_TRUE(name->hasFocus());

    // Arrows choose; the prompt goes.
    cb->setFocus();
    // From index -1 the first Down picks "9 класс" and the second "10 класс". That entry must map
    // to session 1, the session it was published under, so the re-sorted list still keeps each
    // title's session.
    QTest::keyClick(cb, Qt::Key_Down);
    QTest::keyClick(cb, Qt::Key_Down);
    EXPECT_EQ(cb->currentText(), QStringLiteral("10 класс"));
    EXPECT_EQ(s.flow().registration()->tests().selected()->session, 1);
    EXPECT_FALSE(prompt->isVisible());
}

TEST(RegistrationWindow, TheLogKeyShowsTheLogAndStepsTheWindowDown) {
    StationFixture s;
    s.writeSettings({});
    ASSERT_TRUE(s.startStation());
    cln::TStartForm* form = s.startForm();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    EXPECT_TRUE(staysOnTop(form));
    // Ctrl+Alt+Shift+P toggles the log window: the first press shows it on top and takes
    // stay-on-top from the registration window, and the second press below hides it again.
    QTest::keyClick(form, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(s.ui().logForm().isVisible());
    EXPECT_TRUE(staysOnTop(&s.ui().logForm()));
    EXPECT_FALSE(staysOnTop(s.startForm()));
    // Lines come from any thread while the window shows.
    s.ui().logForm().line(">LIST");
    // The text is checked only after a wait, because a line may not show at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.ui().logForm().text().isEmpty(); }));
    EXPECT_EQ(s.ui().logForm().text(), QStringLiteral(">LIST"));
    // After StopBtn is pressed its caption becomes "Дальше" and new lines are held back.
    QTest::mouseClick(child<QPushButton>(&s.ui().logForm(), "StopBtn"), Qt::LeftButton);
    EXPECT_EQ(child<QPushButton>(&s.ui().logForm(), "StopBtn")->text(), QStringLiteral("Дальше"));
    s.ui().logForm().line("*~");
    // The wait gives the "*~" line time to arrive; without it the check after it would pass even
    // if lines still flowed into the window.
    QTest::qWait(20);
    EXPECT_EQ(s.ui().logForm().text(), QStringLiteral(">LIST"));

    QTest::keyClick(s.startForm(), Qt::Key_P,
                    Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_FALSE(s.ui().logForm().isVisible());
}

// A box open over the registration window (the continue question at
// start-up) while the running-test list refreshes: the window stays
// stepped down under the box and goes back on top when it closes.
TEST(RegistrationWindow, AListRefreshDoesNotPutTheWindowOverAnOpenBox) {
    StationFixture s;
    s.writeSettings({});
    ASSERT_TRUE(s.startStation());
    cln::TStartForm* form = s.startForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    ASSERT_TRUE(staysOnTop(form));
    {
        // While this guard lives, which stands for an open box, the form must not stay on top,
        // even after the list refresh that waitForTest causes. Leaving the block ends the guard,
        // and the form must be on top again.
        StayOnTopGuard box;
        EXPECT_FALSE(staysOnTop(form));
        Announcements servers(s.exchangeDir());
        servers.publish(1, "Алгебра");
        ASSERT_TRUE(s.waitForTest("Алгебра"));
        EXPECT_FALSE(staysOnTop(s.startForm()));
    }
    EXPECT_TRUE(staysOnTop(s.startForm()));
    EXPECT_TRUE(s.startForm()->isVisible());
}

TEST(RegistrationWindow, FullScreenCentresTheControlsOnTheWorkArea) {
    StationFixture s;
    s.writeSettings({"FullScreen=1"});
    ASSERT_TRUE(s.startStation());
    cln::TStartForm* form = s.startForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(staysOnTop(form));
    // The frameless window may reach its full size only after it is first exposed, so the test
    // waits until it is wider than 700 scaled pixels before computing the shift for that size.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->width() > dpiScaled(700); }));
    const cln::Shift shift = cln::fullScreenShift(form->width(), form->height());
    // NameEdit keeps its normal offset of 104 by 12 scaled pixels, moved by the shift that
    // fullScreenShift gives for the current window size.
    EXPECT_EQ(child<QLineEdit>(form, "NameEdit")->x(), shift.dx + dpiScaled(104));
    EXPECT_EQ(child<QLineEdit>(form, "NameEdit")->y(), shift.dy + dpiScaled(12));
}

TEST(RegistrationWindow, ALongSurnameLabelTakesRoomFromTheField) {
    StationFixture s;
    s.writeSettings({"Name=Фамилия, имя и класс ученика"});
    ASSERT_TRUE(s.startStation());
    cln::TStartForm* form = s.startForm();
    auto* label = child<QLabel>(form, "NameLabel");
    auto* edit = child<QLineEdit>(form, "NameEdit");
    auto* list = child<QComboBox>(form, "TestsCB");
    EXPECT_EQ(label->text(), QStringLiteral("Фамилия, имя и класс ученика"));
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    EXPECT_EQ(edit->geometry().right(), list->geometry().right());
    // The edit starts further right than the list by as much as the long name label is wider than
    // the test label, while both right edges stay aligned, so the field gets narrower.
    EXPECT_EQ(edit->x() - list->x(), label->width() - child<QLabel>(form, "TestLabel")->width());
}

// ---- the test window ----

std::string longText() {
    // A heading and forty "строка i" parts, joined by the same "&#&" separator the matching
    // answers use below, long enough that the question text needs scrolling.
    std::string t = "Длинный вопрос";
    for (int i = 0; i < 40; ++i) t += "&#&строка " + std::to_string(i);
    return t;
}

// Each test starts with the pupil registered and the test window active. The test has two
// questions: a number question over longText whose answer is "7", and a matching question with
// three pairs, the third of them with an empty item.
class TestWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<TQuest> qs = {
            question(longText().c_str(), kKindNumber, {{"7", 1}}),
            question("Соотнесите", kKindMatching, {{"А&#&1", 1}, {"Б&#&2", 1}, {"&#&3", 1}}),
        };
        ASSERT_TRUE(m_s.server().announce(m_s.makeTest("t", "Окно", 10, qs), 8));
        m_s.writeSettings({});
        ASSERT_TRUE(m_s.startStation());
        ASSERT_TRUE(m_s.waitForTest("Окно"));
        m_s.registerAs("Лебедев");
        m_form = m_s.mainForm();
        ASSERT_TRUE(m_form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form));
    }

    // Shows the question whose text starts with `start`.
    void showQuestion(const char* start) {
        // The text is checked before each of at most three presses of FurtherBtn; if no shown text
        // starts with `start`, the test fails instead of looping.
        for (int i = 0; i < 3; ++i) {
            if (child<RichTextView>(m_form, "QRichEdit")
                    ->toPlainText()
                    .startsWith(QString::fromUtf8(start)))
                return;
            QTest::mouseClick(child<QPushButton>(m_form, "FurtherBtn"), Qt::LeftButton);
        }
        FAIL() << "no question " << start;
    }

    StationFixture m_s;
    cln::TMainForm* m_form = nullptr;
};

TEST_F(TestWindow, WidthsFollowTheWindow) {
    // Each width or x below is the window width less a fixed scaled margin; at scale 1 and w =
    // 1000, AnswerGB is 973 wide, TimeGauge 794, and MagnifyBtn sits at x 956.
    m_form->resize(dpiScaled(1000), dpiScaled(700));
    const int w = m_form->width();
    auto at = [&](const char* name) { return child<QWidget>(m_form, name)->geometry(); };
    EXPECT_EQ(at("AnswerGB").width(), w - dpiScaled(27));
    EXPECT_EQ(at("Bevel1").width(), w - dpiScaled(27));
    EXPECT_EQ(at("TimeGauge").width(), w - dpiScaled(206));
    EXPECT_EQ(at("QGauge").width(), w - dpiScaled(206));
    EXPECT_EQ(at("QMoreLabel").x(), w - dpiScaled(120));
    EXPECT_EQ(at("TimeMoreLabel").x(), w - dpiScaled(120));
    EXPECT_EQ(at("CurResLabel").x(), w - dpiScaled(76));
    EXPECT_EQ(at("FontPlusBtn").x(), w - dpiScaled(128));
    EXPECT_EQ(at("FontMinusBtn").x(), w - dpiScaled(100));
    EXPECT_EQ(at("SoundBtn").x(), w - dpiScaled(72));
    EXPECT_EQ(at("MagnifyBtn").x(), w - dpiScaled(44));
    auto inBox = [&](const char* name) {
        return child<QWidget>(child<QWidget>(m_form, "AnswerGB"), name)->geometry();
    };
    EXPECT_EQ(inBox("ValueEdit").width(), w - dpiScaled(291));
    EXPECT_EQ(inBox("ALabel1").width(), w - dpiScaled(83));
    EXPECT_EQ(inBox("SPanel1").width(), w - dpiScaled(54));
    // The default picture's area keeps its 184 pixels.
    EXPECT_EQ(m_form->pictureMode(), cln::TMainForm::PictureMode::Default);
    EXPECT_EQ(m_form->pictureAreaWidth(), dpiScaled(184));
}

TEST_F(TestWindow, FontKeysScaleTheQuestionTextWithinItsBounds) {
    showQuestion("Длинный");
    auto* plus = child<QToolButton>(m_form, "FontPlusBtn");
    auto* minus = child<QToolButton>(m_form, "FontMinusBtn");
    // The scale starts at 1, its lowest, so minus is disabled. The two plus keys (Ctrl+= and Ctrl
    // with keypad +) each add one, giving 3, and Ctrl+- gives 2; forty clicks on plus then stop at
    // 30, where plus is disabled.
    EXPECT_FALSE(minus->isEnabled());
    const int before = child<RichTextView>(m_form, "QRichEdit")->document()->size().height();
    QTest::keyClick(m_form, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(m_form, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(m_s.flow().test()->fontScale(), 3);
    EXPECT_TRUE(minus->isEnabled());
    EXPECT_GT(child<RichTextView>(m_form, "QRichEdit")->document()->size().height(), before);
    QTest::keyClick(m_form, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(m_s.flow().test()->fontScale(), 2);
    for (int i = 0; i < 40; ++i) QTest::mouseClick(plus, Qt::LeftButton);
    EXPECT_EQ(m_s.flow().test()->fontScale(), 30);
    EXPECT_FALSE(plus->isEnabled());
}

TEST_F(TestWindow, ALongTextShowsTheArrowThatScrollsIt) {
    showQuestion("Длинный");
    auto* arrow = child<QLabel>(m_form, "ArrPanel");
    auto* bar = child<RichTextView>(m_form, "QRichEdit")->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrow->isVisible(); }));
    const int splitterX = child<QSplitter>(m_form, "Splitter1")->x() +
                          child<RichTextView>(m_form, "QRichEdit")->width();
    // The arrow sits 39 scaled pixels left of the text view's right edge, found as the splitter's
    // x plus the view's width. A click scrolls the text down, and reaching the bottom hides the
    // arrow.
    EXPECT_EQ(arrow->x(), splitterX - dpiScaled(39));
    QTest::mouseClick(arrow, Qt::LeftButton);
    EXPECT_GT(bar->value(), 0);
    bar->setValue(bar->maximum());
    EXPECT_FALSE(arrow->isVisible());
}

TEST_F(TestWindow, TheQuestionTextCannotBeCopied) {
    showQuestion("Длинный");
    auto* text = child<RichTextView>(m_form, "QRichEdit");
    // The clipboard is seeded first, so an unchanged "before" after both copy keys (Ctrl+C and
    // Ctrl+Insert) shows that nothing was copied.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    text->setFocus();
    text->selectAll();
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(TestWindow, RefusedAnswersKeepTheQuestionAndShowWhy) {
    showQuestion("Длинный");
    auto* edit = child<QLineEdit>(m_form, "ValueEdit");
    // "5-" cannot be decoded as an integer, so the question stays shown and OK stays enabled for
    // another try.
    QTest::keyClicks(edit, QStringLiteral("5-"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(child<RichTextView>(m_form, "QRichEdit")->toPlainText().startsWith("Длинный"));
    EXPECT_TRUE(child<QPushButton>(m_form, "OKBtn")->isEnabled());

    showQuestion("Соотнесите");
    // The row without an item offers its match only as a distractor.
    EXPECT_FALSE(child<QComboBox>(m_form, "BCombo3")->isVisible());
    auto* first = child<QComboBox>(m_form, "BCombo1");
    auto* second = child<QComboBox>(m_form, "BCombo2");
    // Each remaining row offers all three matches, the distractor "3" among them.
    EXPECT_EQ(first->count(), 3);
    second->setFocus();
    QTest::keyClick(second, Qt::Key_Down);
    QTest::mouseClick(child<QPushButton>(m_form, "OKBtn"), Qt::LeftButton);
    // Only the second row got a match, so OK refuses and puts the focus on the first row that has
    // none.
    EXPECT_TRUE(first->hasFocus());
    EXPECT_THAT(m_s.messages().texts(),
                ElementsAre(cp("Не удалось раскодировать целое число '5-'."),
                            cp("Вы выбрали пары не всех пунктов задания. Проверьте еще раз.")));
}

// ---- the answer box ----

TEST(AnswerBox, AChosenOneAnswerStaysChosenUntilAnotherIsChosen) {
    cln::AnswerBox box;
    box.resize(700, 200);
    box.layoutFor(700);
    box.show();
    // Both questions are built with the same scripted random source and scale variable.
    ScriptedRandom random({0});
    int scale = 1;
    box.showQuestion(cln::makeQuestionView(
        question("Столица?", kKindOne, {{"Москва", 1}, {"Париж", 0}, {"Берлин", 0}}).toLine(),
        scale, random));
    auto* first = child<QRadioButton>(&box, "RB1");
    auto* second = child<QRadioButton>(&box, "RB2");
    ASSERT_TRUE(first->isVisible());
    // Announced as what it is.
    QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(first);
    ASSERT_TRUE(announced);
    EXPECT_EQ(announced->role(), QAccessible::RadioButton);
    QTest::mouseClick(first, Qt::LeftButton);
    ASSERT_TRUE(first->isChecked());
    // A second click, Space and the row's digit leave it chosen.
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_TRUE(first->isChecked());
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Space);
    EXPECT_TRUE(first->isChecked());
    // pickRow counts rows from 1, while state().radio counts from 0, so row 1 is radio[0].
    box.pickRow(1);
    EXPECT_TRUE(first->isChecked());
    EXPECT_TRUE(box.state().radio[0]);
    // Choosing another one moves the choice; a new question clears it.
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_FALSE(first->isChecked());
    EXPECT_TRUE(second->isChecked());
    // Auto-exclusive buttons are what move the choice from the first button to the second on a
    // click.
    EXPECT_TRUE(first->autoExclusive());
    box.showQuestion(cln::makeQuestionView(
        question("Снова?", kKindOne, {{"да", 1}, {"нет", 0}}).toLine(), scale, random));
    EXPECT_FALSE(first->isChecked());
    EXPECT_FALSE(second->isChecked());
    EXPECT_FALSE(box.state().radio[1]);
}

// ---- every handler ----

TEST(Guarded, AFailingStepShowsItsNameAndTheWindowGoesOn) {
    // Guard messages go to a local recorder here. A throwing step is reported once as an
    // information box naming the step, not the exception's text, and the next guarded call still
    // runs.
    RecordingMessages boxes;
    cln::setGuardMessages(&boxes);
    cln::guarded("OKBtnClick", [] { throw std::runtime_error("broken"); });
    bool next = false;
    cln::guarded("Timer1Timer", [&] { next = true; });
    // The recorder is unset before it goes out of scope, so later guarded calls are not reported
    // to a destroyed object.
    cln::setGuardMessages(nullptr);
    EXPECT_TRUE(next);
    ASSERT_EQ(boxes.entries.size(), 1u);
    EXPECT_EQ(boxes.entries[0].kind, RecordingMessages::Entry::Info);
    EXPECT_EQ(boxes.entries[0].text, cp("Ошибка в OKBtnClick"));
}

// ---- the end window ----

TEST(EndWindow, LaysOutEachCombinationOfWhatIsShown) {
    // `height` is the expected window height and `markLeft` the mark label's expected x, both
    // before dpi scaling.
    struct Case {
        bool showResult;
        bool showMark;
        int height;
        int markLeft;
    };
    // With nothing shown the window is 114 high, and any shown part makes it 170. The mark sits at
    // 332 when the result is shown too, and at 282 when it stands alone; the first case's markLeft
    // of 0 is never checked, because its panel is hidden.
    for (const Case c : {Case{false, false, 114, 0}, Case{true, true, 170, 332},
                         Case{false, true, 170, 282}, Case{true, false, 170, 332}}) {
        SCOPED_TRACE(::testing::Message() << c.showResult << c.showMark);
        cln::EndWindowInput in;
        in.message = std::string(cln::allAnsweredMessage());
        in.mark = 4;
        in.score = 80;
        in.rightCount = 21;
        in.questionCount = 25;
        in.showResult = c.showResult;
        in.showMark = c.showMark;
        in.highestMark = 5;
        cln::TInfoForm form;
        form.setModel(cln::endWindowModel(in));
        form.show();
        EXPECT_EQ(form.height(), dpiScaled(c.height));
        // The width stays 460 in every combination.
        EXPECT_EQ(form.width(), dpiScaled(460));
        auto* panel = child<QWidget>(&form, "ResPanel");
        EXPECT_EQ(panel->isVisible(), c.showResult || c.showMark);
        auto* mark = child<QLabel>(&form, "MarkLabel");
        EXPECT_EQ(mark->isVisible(), c.showMark);
        if (panel->isVisible()) {
            EXPECT_EQ(mark->x(), dpiScaled(c.markLeft));
        }
        if (c.showMark) {
            EXPECT_EQ(mark->palette().color(QPalette::WindowText), QColor(0, 150, 0));
        }
        if (c.showResult) {
            // With 21 right out of 25 and a score of 80, the text says "вопрос" in the form that
            // fits 21.
            EXPECT_EQ(child<QLabel>(&form, "ResLabel")->text(),
                      QStringLiteral("Вы ответили правильно на 21 вопрос из 25.\n"
                                     "Результат: 80 баллов из 100."));
        }
    }
}

}  // namespace
