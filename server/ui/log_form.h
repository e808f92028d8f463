#pragma once
// TLogForm, "Ответы на вопросы теста": a pupil's answers (from the session
// window) or a test's questions (from the catalog window) in four styles,
// reordered by question number, copied, saved as a web page or a text
// file, printed through the preview. The lines are the answer-log view's
// (AnswerLogView); the window draws them.

#include <QColor>
#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "archive/answer_log_view.h"
#include "messages.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace quizora {
class TextViewer;
struct PrintJob;
}  // namespace quizora

namespace quizora::srv {

class FileDialogs;
class ServerSettings;

class TLogForm : public QDialog {
    Q_OBJECT
public:
    TLogForm(Messages& messages, FileDialogs& files, QWidget* parent = nullptr);

    // LogSort is read from and stored into these settings; may be null.
    void setSettings(ServerSettings* settings) { m_settings = settings; }
    // Where the save dialog starts.
    void setSaveFolder(std::string folder) { m_saveFolder = std::move(folder); }
    // The save dialog of the catalog's use (a pupil's log has its own).
    void setSaveDialog(QString title, QString filter, QString suffix);
    // The print preview's title (a pupil's log prints as a test protocol).
    void setPrintTitle(QString title) { m_printTitle = std::move(title); }

    // A pupil's prepared answer log; "по номерам вопросов" starts as given.
    void showPupilLog(const PreparedLog& log, bool byNumber);
    // Lines of the catalog's use (no sort controls): the test's title and
    // its styled lines.
    void showLines(const std::string& title, std::vector<LogLine> lines, bool convertMarkup);

    const AnswerLogView& view() const { return m_view; }
    TextViewer* memo() const { return m_logMemo; }

    // "Копировать": the whole text.
    void copy();
    // "Сохранить": the dialog, then the web page or the text.
    void save();
    // "Печать": the preview of the printed pages.
    void print();
    // The printed pages of what is shown.
    PrintJob printJob();

    // Seam for tests: shows the preview (default: PrintPreview, modal).
    std::function<void(const PrintJob&)> preview;

private:
    void redraw();

    AnswerLogView m_view;
    Messages& m_messages;
    FileDialogs& m_files;
    ServerSettings* m_settings = nullptr;
    std::string m_saveFolder;
    QString m_saveTitle;
    QString m_saveFilter;
    QString m_saveSuffix;
    QString m_printTitle;

    QLabel* m_nameLabel;
    TextViewer* m_logMemo;
    QToolButton* m_saveByNumBtn;
    QCheckBox* m_byNoCB;
};

// How the view draws a line style.
struct LogLook {
    QColor colour;
    bool bold = false;
};
LogLook logLook(LogStyle style);

}  // namespace quizora::srv
