#pragma once
// "Создание нового теста": the folder name, the test's title and its time.
// The two texts are emptied each time the dialog is used, the time keeps
// its last value; the catalog reopens the dialog with the texts kept when
// the folder cannot be used.

#include <QDialog>

#include "catalog/catalog.h"

class QLineEdit;
class QSpinBox;

namespace quizora::srv {

class TNewTestForm : public QDialog {
    Q_OBJECT
public:
    explicit TNewTestForm(QWidget* parent = nullptr);

    // Shows the fields, modally; false for anything but OK.
    bool ask(NewTestFields& fields);

private:
    QLineEdit* m_folderEdit;
    QLineEdit* m_titleEdit;
    QSpinBox* m_timeSE;
};

}  // namespace quizora::srv
