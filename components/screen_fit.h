#pragma once
// Every window of ours inside the available area of its screen (without
// panels and docks): a window designed for a larger display shrinks to it,
// so its buttons stay within reach.

#include <QObject>
#include <QRect>

class QApplication;
class QWidget;

namespace quizora {

// A window's frame moved and shrunk into the available area; `minimum` is
// the least frame the window can take.
QRect fittedFrame(const QRect& frame, const QRect& available, const QSize& minimum = {});

// Fits one window to its screen now.
void fitToScreen(QWidget* window);

// Watches the application: each window and dialog fits its screen as it
// is shown.
class ScreenFit : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs a ScreenFit that lives as long as the application.
void installScreenFit(QApplication& app);

}  // namespace quizora
