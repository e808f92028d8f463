#pragma once
// "Настройка экспорта тестов в формате HTML": where exported pages find
// their style sheet, script and pictures. OK keeps the fields; closing the
// window any other way keeps the values it had when it opened.

#include <QDialog>

#include "transfer/batch_export.h"

class QLineEdit;

namespace quizora::srv {

class THtmlPathsForm : public QDialog {
    Q_OBJECT
public:
    THtmlPathsForm(WebExportPaths& paths, QWidget* parent = nullptr);

private:
    void showPaths(const WebExportPaths& paths);
    WebExportPaths read() const;

    WebExportPathsEdit m_edit;
    QLineEdit* m_cssEdit;
    QLineEdit* m_jsEdit;
    QLineEdit* m_imagesEdit;
};

}  // namespace quizora::srv
