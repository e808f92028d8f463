#pragma once
// "Генератор вариантов в формате HTML": turns the multi-test into a series
// of web pages var1.htm, var2.htm, ... whose questions differ from page to
// page, drawn at random or in turn.

#include <QDialog>
#include <string>

#include "console/console.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace quizora::srv {

class FileDialogs;

class TVariantsForm : public QDialog {
    Q_OBJECT
public:
    TVariantsForm(Console& console, Messages& messages, FileDialogs& files, std::string folder,
                  QWidget* parent = nullptr);

    const std::string& folder() const { return m_folder; }
    int saved() const { return m_saved; }

private:
    void build();

    Console& m_console;
    Messages& m_messages;
    FileDialogs& m_files;
    std::string m_folder;
    VariantsSetup m_setup;
    int m_saved = 0;
    QLabel* m_infoLabel;
    QSpinBox* m_countSE;
    QLineEdit* m_titleEdit;
    QRadioButton* m_randomRB;
    QRadioButton* m_inOrderRB;
    QLineEdit* m_dirEdit;
};

}  // namespace quizora::srv
