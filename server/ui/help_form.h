#pragma once
// The program's help: a few HTML pages compiled into the program, shown in
// a window of their own with links between them.

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace quizora::srv {

class THelpForm : public QWidget {
    Q_OBJECT
public:
    explicit THelpForm(QWidget* parent = nullptr);

    // The page's resource, or an empty string when the program has none.
    static QString pageUrl(const QString& page);
    // Shows the page; false when it is missing.
    bool showPage(const QString& page);
    QString shownPage() const;

private:
    QTextBrowser* m_browser;
};

}  // namespace quizora::srv
