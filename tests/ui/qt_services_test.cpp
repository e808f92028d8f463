// The engines' Qt services: message boxes with Russian buttons that step
// the stay-on-top windows down while open, also when a worker thread asks;
// waits that keep the window thread's events running.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <atomic>
#include <functional>
#include <thread>

#include "cp1251.h"
#include "gui_test.h"
#include "qt_messages.h"
#include "qt_pacer.h"
#include "qt_translations.h"
#include "sound_player.h"
#include "stay_on_top.h"

namespace {

using namespace quizora;

struct BoxSeen {
    QString text;
    QStringList buttons;
    bool ownerOnTop = true;
    const QWidget* parent = nullptr;
    QString defaultButton;
    bool onTop = false;
};

// When the next box opens: remembers it and presses the button with `press`
// (an empty text presses Escape, "\n" Enter).
void answerNextBox(BoxSeen& seen, const QString& press, const QWidget* owner = nullptr) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, &seen, press, owner] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        poll->stop();
        poll->deleteLater();
        seen.text = box->text();
        seen.parent = box->parentWidget();
        for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
        if (box->defaultButton()) seen.defaultButton = box->defaultButton()->text();
        seen.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        if (owner) seen.ownerOnTop = staysOnTop(owner);
        if (press.isEmpty() || press == QLatin1String("\n")) {
            QTest::keyClick(box, press.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
            return;
        }
        for (QAbstractButton* b : box->buttons())
            if (b->text() == press) b->click();
    });
    poll->start(5);
}

TEST(QtMessages, QuestionsHaveRussianButtonsAndEscapeSaysNo) {
    QtMessages messages;
    BoxSeen seen;
    answerNextBox(seen, QStringLiteral("Да"));
    EXPECT_TRUE(messages.ask(std::string("Закончить тестирование?"_cp)));
    EXPECT_EQ(seen.text, QStringLiteral("Закончить тестирование?"));
    EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));

    BoxSeen escaped;
    answerNextBox(escaped, QString());
    EXPECT_FALSE(messages.ask("?"));

    const std::pair<QString, Reply> cancels[] = {{QStringLiteral("Да"), Reply::Yes},
                                                 {QStringLiteral("Нет"), Reply::No},
                                                 {QStringLiteral("Отмена"), Reply::Cancel},
                                                 {QString(), Reply::Cancel}};
    for (const auto& [press, reply] : cancels) {
        BoxSeen box;
        answerNextBox(box, press);
        EXPECT_EQ(messages.askCancel("?"), reply) << press.toStdString();
        EXPECT_EQ(box.buttons.size(), 3);
    }

    BoxSeen error;
    answerNextBox(error, QStringLiteral("ОК"));
    messages.error(std::string("Фамилия не может быть пустой!"_cp));
    EXPECT_EQ(error.text, QStringLiteral("Фамилия не может быть пустой!"));
    EXPECT_EQ(error.buttons, QStringList{QStringLiteral("ОК")});
}

// Where Yes destroys work, a stray Enter says No.
TEST(QtMessages, EnterAnswersWithTheDefaultButton) {
    QtMessages messages;
    BoxSeen plain;
    answerNextBox(plain, QStringLiteral("\n"));
    EXPECT_TRUE(messages.ask("?"));
    EXPECT_EQ(plain.defaultButton, QStringLiteral("Да"));

    BoxSeen destructive;
    answerNextBox(destructive, QStringLiteral("\n"));
    EXPECT_FALSE(messages.askDestructive(std::string("Вы ответили не на все вопросы теста."_cp)));
    EXPECT_EQ(destructive.defaultButton, QStringLiteral("Нет"));
    EXPECT_EQ(destructive.buttons, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));

    BoxSeen yes;
    answerNextBox(yes, QStringLiteral("Да"));
    EXPECT_TRUE(messages.askDestructive("?"));
}

TEST(QtMessages, AWindowOnTopStepsDownWhileTheBoxIsOpen) {
    QWidget window;
    window.setWindowFlag(Qt::WindowStaysOnTopHint);
    ASSERT_TRUE(quizora::testing::showAndWait(window));
    QtMessages messages;
    BoxSeen seen;
    answerNextBox(seen, QStringLiteral("ОК"), &window);
    messages.warning("!");
    EXPECT_FALSE(seen.ownerOnTop);
    EXPECT_TRUE(seen.onTop);
    EXPECT_TRUE(staysOnTop(&window));
    EXPECT_TRUE(window.isVisible());
}

// A question asked right after the program's window is shown, before the
// window is active: the box belongs to the window all the same, so that a
// window manager keeps it over the window.
TEST(QtMessages, ABoxBelongsToTheShownWindowBeforeItIsActive) {
    QWidget window;
    window.show();
    QtMessages messages;
    BoxSeen seen;
    answerNextBox(seen, QStringLiteral("Да"));
    EXPECT_TRUE(messages.ask("?"));
    EXPECT_EQ(seen.parent, &window);
}

// A second copy's box has no window to belong to; it still opens above the
// first copy's window that stays on top.
TEST(QtMessages, ABoxWithoutAWindowStaysOnTop) {
    QtMessages messages;
    BoxSeen seen;
    answerNextBox(seen, QStringLiteral("ОК"));
    messages.error(
        std::string("Повторный запуск: одна копия клиентской программы уже запущена."_cp));
    EXPECT_TRUE(seen.onTop);
}

TEST(QtMessages, AWorkerThreadGetsItsAnswerFromTheWindowThread) {
    QtMessages messages;
    BoxSeen seen;
    answerNextBox(seen, QStringLiteral("Нет"));
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = messages.ask("wait?") ? 1 : 0; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer != -1; }, 5000));
    worker.join();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(seen.text, QStringLiteral("wait?"));
}

// Qt's own dialogs and buttons speak Russian.
TEST(QtTranslations, QtsOwnTextsComeInRussian) {
    ASSERT_EQ(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(),
              QStringLiteral("Cancel"));
    QTranslator* translator = installQtTranslations(*QCoreApplication::instance());
    ASSERT_TRUE(translator) << "qt6-translations-l10n is not installed";
    const QString cancel =
        QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text();
    QCoreApplication::removeTranslator(translator);
    delete translator;
    EXPECT_EQ(QString(cancel).remove(u'&'), QStringLiteral("Отмена"));
}

TEST(QtPacer, AWaitLetsTheWindowThreadRunItsEvents) {
    QtPacer pacer;
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    pacer.pause(Millis(30));
    EXPECT_TRUE(fired);
    pacer.requestClose();
    const Millis before = pacer.now();
    pacer.pause(Millis(5000));  // returns at once once closing
    EXPECT_LT((pacer.now() - before).count(), 1000);

    // Away from the window thread the wait only waits.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        QtPacer other;
        other.pause(Millis(20));
        done = true;
    });
    worker.join();
    EXPECT_TRUE(done);
}

TEST(StayOnTopGuard, NestedGuardsPutEveryWindowBack) {
    QWidget a;
    QWidget b;
    a.setWindowFlag(Qt::WindowStaysOnTopHint);
    ASSERT_TRUE(quizora::testing::showAndWait(a));
    ASSERT_TRUE(quizora::testing::showAndWait(b));
    {
        StayOnTopGuard outer;
        EXPECT_EQ(outer.dropped(), 1);
        EXPECT_FALSE(staysOnTop(&a));
        StayOnTopGuard inner;
        EXPECT_EQ(inner.dropped(), 0);
    }
    EXPECT_TRUE(staysOnTop(&a));
    EXPECT_FALSE(staysOnTop(&b));
    EXPECT_TRUE(a.isVisible());
}

TEST(SoundPlayer, KeepsASoundToReplayButRefusesAHugeOne) {
    SoundPlayer player;
    player.play(QByteArray("RIFF....WAVEfmt not really a sound"));
    EXPECT_TRUE(player.hasSound());
    player.replay();  // silent without a device or with bytes that are no sound
    player.play(QByteArray(kMaxSoundBytes + 1, 'x'));
    EXPECT_FALSE(player.hasSound());
    player.play(QByteArray());
    EXPECT_FALSE(player.hasSound());
}

}  // namespace
