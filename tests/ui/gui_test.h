#pragma once
// Helpers for widget and window tests (built with quizora_add_gui_test).

#include <gtest/gtest.h>

#include <QApplication>
#include <QObject>
#include <QString>
#include <QTest>
#include <QWidget>
#include <ostream>

namespace quizora::testing {

// The child of that type and objectName; a failed test case when there is
// none, so a renamed control shows up as what it is.
template <typename T>
T* child(const QObject* parent, const char* name) {
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    if (!found) ADD_FAILURE() << "no child " << name << " of the expected type";
    return found;
}

// Shows the widget and waits until the platform has exposed it, so sizes,
// layouts and scroll ranges are real.
inline bool showAndWait(QWidget& widget) {
    widget.show();
    return QTest::qWaitForWindowExposed(&widget);
}

}  // namespace quizora::testing

// Readable QStrings in GoogleTest's failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
