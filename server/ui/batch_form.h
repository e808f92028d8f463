#pragma once
// "Экспорт всех тестов текущего каталога": offers the tests of the root one
// at a time with a suggested file name; OK saves the offered test as a web
// page, "Пропустить" goes on to the next one, closing the window ends.

#include <QDialog>
#include <functional>
#include <string>

#include "console/console.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace quizora::srv {

class FileDialogs;

class TBatchForm : public QDialog, public BatchWindow {
    Q_OBJECT
public:
    TBatchForm(FileDialogs& files, std::string folder, QWidget* parent = nullptr);

    // The HTML export settings, shown once after the first test.
    std::function<void(WebExportPaths&)> onEditPaths;
    // The window is shown for each offer; tests act on it from here.
    std::function<void(TBatchForm&)> onShown;

    void editPaths(WebExportPaths& paths) override;
    BatchAnswer offer(const BatchOffer& offer) override;

    const std::string& folder() const { return m_folder; }

private:
    FileDialogs& m_files;
    std::string m_folder;
    BatchAnswer::Choice m_choice = BatchAnswer::Close;
    QLineEdit* m_dirEdit;
    QLabel* m_titleLabel;
    QLineEdit* m_nameEdit;
    QComboBox* m_extCB;
};

}  // namespace quizora::srv
