// main of every widget and window test: the offscreen platform (unless the
// caller chose one, e.g. xcb to watch a test run), one QApplication for the
// whole program, then the GoogleTest cases.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QtGlobal>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Windows must not wait for a session bus or an input method.
    qputenv("QT_IM_MODULE", QByteArray());
    ::testing::InitGoogleMock(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
    return RUN_ALL_TESTS();
}
