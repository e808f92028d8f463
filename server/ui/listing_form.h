#pragma once
// The catalog's question listing ("Вопросы и ответы") in the answer-log
// view: the test's questions, with or without their answers, to read, copy
// and save as a web page or a text file.

#include <QDialog>

#include "archive/answer_log_view.h"
#include "catalog/question_list.h"

class QLabel;
class QTextEdit;

namespace quizora::srv {

class FileDialogs;

class TListingForm : public QDialog {
    Q_OBJECT
public:
    TListingForm(const QuestionListing& listing, Messages& messages, FileDialogs& files,
                 QWidget* parent = nullptr);

    const AnswerLogView& view() const { return m_view; }
    QString text() const;

private:
    void save();

    AnswerLogView m_view;
    Messages& m_messages;
    FileDialogs& m_files;
    QTextEdit* m_logMemo;
};

// The listing's lines as the answer-log view styles them.
std::vector<LogLine> listingLogLines(const std::vector<ListingLine>& lines);

}  // namespace quizora::srv
