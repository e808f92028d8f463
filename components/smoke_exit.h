#pragma once
// A check that an installed program starts and ends cleanly, for the
// packaging checks. Only with QUIZORA_SMOKE_EXIT=1 in the environment: the
// program names on stderr every window it shows ("window: ObjectName
// «caption»", "box: text"), closes its first main window as a user would,
// presses Yes (or the default button) in the boxes that follow and so ends
// through its own closing path. Without the variable it does nothing.
// Header only: the programs' main files are its only users.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quizora {

namespace smoke {

inline void say(const char* kind, const QString& text) {
    std::fprintf(stderr, "%s: %s\n", kind, text.toUtf8().constData());
    std::fflush(stderr);
}

inline QString named(const QWidget* w) {
    return w->objectName() + QStringLiteral(" «") + w->windowTitle() + QStringLiteral("»");
}

class Exit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isWindow()) return false;
        // A window may be shown more than once (a mode change); it is
        // named and handled the first time.
        if (widget->property(kSeen).toBool()) return false;
        widget->setProperty(kSeen, true);
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            say("box", box->text());
            // Pressed once the box runs its own loop.
            QTimer::singleShot(0, box, [box] {
                QAbstractButton* button = box->button(QMessageBox::Yes);
                // Our own boxes name their buttons in Russian: Yes by its role,
                // whichever button is the default.
                for (QAbstractButton* b : box->buttons())
                    if (!button && box->buttonRole(b) == QMessageBox::YesRole) button = b;
                if (!button) button = box->defaultButton();
                if (!button && !box->buttons().isEmpty()) button = box->buttons().first();
                if (button) button->click();
            });
        } else if (auto* dialog = qobject_cast<QDialog*>(widget)) {
            say("dialog", named(dialog));
            QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
        } else {
            say("window", named(widget));
            if (!m_closing) {
                m_closing = true;
                QPointer<QWidget> window(widget);
                QTimer::singleShot(0, this, [window] {
                    if (window) window->close();
                });
            }
        }
        return false;
    }

private:
    static constexpr const char* kSeen = "quizoraSmokeSeen";
    bool m_closing = false;
};

}  // namespace smoke

// Call once, after the QApplication is made.
inline void installSmokeExit() {
    const char* value = std::getenv("QUIZORA_SMOKE_EXIT");
    if (!value || std::strcmp(value, "1") != 0 || !qApp) return;
    qApp->installEventFilter(new smoke::Exit(qApp));
}

}  // namespace quizora
