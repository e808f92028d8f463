#include "qt_messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <functional>
#include <vector>

#include "qt_text.h"
#include "stay_on_top.h"

namespace quizora {

namespace {

struct Button {
    QString text;
    QMessageBox::ButtonRole role;
};

// The window a box belongs to, so that it opens over it. Right after a
// window is shown (a question at start-up) none is active yet: the box then
// belongs to a shown window all the same, or it could open behind it.
QWidget* boxParent() {
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    if (QWidget* w = QApplication::activeWindow()) return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized() && w->windowType() == Qt::Window) return w;
    return nullptr;
}

// The index of the pressed button; Escape and the close box give `escape`,
// Enter the default one.
int showBox(QMessageBox::Icon icon, const QString& caption, const std::string& text,
            const std::vector<Button>& buttons, int escape, int defaultButton = 0) {
    StayOnTopGuard guard;
    QMessageBox box(icon, caption, toQt(text), QMessageBox::NoButton, boxParent());
    box.setTextFormat(Qt::PlainText);
    // Readable above every window of ours, also those of another copy that
    // stay on top (the box of a second copy has no window of its own).
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    std::vector<QPushButton*> made;
    for (const Button& b : buttons) made.push_back(box.addButton(b.text, b.role));
    box.setDefaultButton(made[static_cast<std::size_t>(defaultButton)]);
    box.setEscapeButton(made[static_cast<std::size_t>(escape)]);
    box.exec();
    for (std::size_t i = 0; i < made.size(); ++i)
        if (box.clickedButton() == made[i]) return static_cast<int>(i);
    return escape;
}

// Boxes belong to the window thread; a loader thread waits there for one.
int onWindowThread(const std::function<int()>& box) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) return box();
    int answer = 0;
    QMetaObject::invokeMethod(
        app, [&] { answer = box(); }, Qt::BlockingQueuedConnection);
    return answer;
}

QString ok() {
    return QStringLiteral("ОК");
}
QString yes() {
    return QStringLiteral("Да");
}
QString no() {
    return QStringLiteral("Нет");
}

}  // namespace

void QtMessages::error(const std::string& text) {
    onWindowThread([&] {
        return showBox(QMessageBox::Critical, QStringLiteral("Ошибка"), text,
                       {{ok(), QMessageBox::AcceptRole}}, 0);
    });
}

void QtMessages::warning(const std::string& text) {
    onWindowThread([&] {
        return showBox(QMessageBox::Warning, QStringLiteral("Внимание"), text,
                       {{ok(), QMessageBox::AcceptRole}}, 0);
    });
}

void QtMessages::info(const std::string& text) {
    onWindowThread([&] {
        return showBox(QMessageBox::Information, QStringLiteral("Сообщение"), text,
                       {{ok(), QMessageBox::AcceptRole}}, 0);
    });
}

bool QtMessages::ask(const std::string& text) {
    return onWindowThread([&] {
               return showBox(QMessageBox::Warning, QStringLiteral("Подтверждение"), text,
                              {{yes(), QMessageBox::YesRole}, {no(), QMessageBox::NoRole}}, 1);
           }) == 0;
}

bool QtMessages::askDestructive(const std::string& text) {
    return onWindowThread([&] {
               return showBox(QMessageBox::Warning, QStringLiteral("Подтверждение"), text,
                              {{yes(), QMessageBox::YesRole}, {no(), QMessageBox::NoRole}}, 1, 1);
           }) == 0;
}

Reply QtMessages::askCancel(const std::string& text) {
    switch (onWindowThread([&] {
        return showBox(QMessageBox::Question, QStringLiteral("Подтверждение"), text,
                       {{yes(), QMessageBox::YesRole},
                        {no(), QMessageBox::NoRole},
                        {QStringLiteral("Отмена"), QMessageBox::RejectRole}},
                       2);
    })) {
        case 0:
            return Reply::Yes;
        case 1:
            return Reply::No;
        default:
            return Reply::Cancel;
    }
}

}  // namespace quizora
