/*
 * Shows a catalog question listing in a read-only dialog. listingLogLines maps the listing's
 * styles onto answer-log styles, and an AnswerLogView holds those lines and supplies the text for
 * copying and saving. A QTextEdit paints the same lines with colours for reading. Copy takes the
 * view's text, while text() returns the widget's plain text. Save asks FileDialogs for a path and
 * reports a failed write through Messages.
 */
#include "listing_form.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "cp1251.h"
#include "dpi_scale.h"
#include "file_dialogs.h"
#include "qt_text.h"

namespace quizora::srv {

std::vector<LogLine> listingLogLines(const std::vector<ListingLine>& lines) {
    // Heading becomes Question, Answer stays Answer and every other style becomes Plain; each
    // input line gives one output line, in the same order.
    std::vector<LogLine> out;
    out.reserve(lines.size());
    for (const ListingLine& l : lines) {
        LogStyle style = LogStyle::Plain;
        if (l.style == ListingStyle::Heading) style = LogStyle::Question;
        if (l.style == ListingStyle::Answer) style = LogStyle::Answer;
        out.push_back({l.text, style});
    }
    return out;
}

TListingForm::TListingForm(const QuestionListing& listing, Messages& messages, FileDialogs& files,
                           QWidget* parent)
    : QDialog(parent), m_messages(messages), m_files(files) {
    setObjectName(QStringLiteral("LogForm"));
    setWindowTitle(toQt(listingCaption()));
    resize(dpiScaled(632), dpiScaled(469));
    m_view.setTitle(listing.title);
    // The widget below is filled from m_view.lines(), so it shows what the view produced from
    // these lines, not the listing directly.
    m_view.showLines(listingLogLines(listing.lines), true, true);

    auto* nameLabel = new QLabel(toQt(listing.title), this);
    nameLabel->setObjectName(QStringLiteral("NameLabel"));
    nameLabel->setFont(pixelFont(QStringLiteral("Arial"), 21, true));
    nameLabel->setTextFormat(Qt::PlainText);
    m_logMemo = new QTextEdit(this);
    m_logMemo->setObjectName(QStringLiteral("LogMemo"));
    m_logMemo->setReadOnly(true);
    m_logMemo->setLineWrapMode(QTextEdit::NoWrap);
    m_logMemo->setFont(pixelFont(QStringLiteral("Courier New"), 13));
    QTextCursor cursor(m_logMemo->document());
    bool first = true;
    for (const LogLine& line : m_view.lines()) {
        QTextCharFormat format;
        // Question lines are dark blue and bold, Error lines red and bold, Plain and Answer lines
        // black and normal.
        format.setForeground(line.style == LogStyle::Question ? QColor(Qt::darkBlue)
                             : line.style == LogStyle::Error  ? QColor(Qt::red)
                                                              : QColor(Qt::black));
        format.setFontWeight(line.style == LogStyle::Question || line.style == LogStyle::Error
                                 ? QFont::Bold
                                 : QFont::Normal);
        // A block is started before every line but the first, so the document has no empty leading
        // paragraph: three lines make three blocks.
        if (!first) cursor.insertBlock();
        first = false;
        cursor.insertText(toQt(line.text), format);
    }
    // Inserting left the cursor at the end; moving it back opens the text at the top.
    m_logMemo->moveCursor(QTextCursor::Start);

    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("OKBtn"));
    close->setDefault(true);
    auto* copy = new QPushButton(QStringLiteral("Копировать"), this);
    copy->setObjectName(QStringLiteral("CopyBtn"));
    copy->setToolTip(QStringLiteral("Копировать в буфер обмена"));
    auto* saveBtn = new QPushButton(QStringLiteral("Сохранить"), this);
    saveBtn->setObjectName(QStringLiteral("SaveBtn"));
    saveBtn->setToolTip(QStringLiteral("Сохранить в файле"));
    // Only Close stays a default button, so Enter closes the dialog rather than copying or saving.
    for (QPushButton* b : {copy, saveBtn}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(close);
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(saveBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nameLabel);
    layout->addWidget(m_logMemo, 1);
    layout->addLayout(buttons);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(copy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(toQt(m_view.text())); });
    connect(saveBtn, &QPushButton::clicked, this, &TListingForm::save);
}

QString TListingForm::text() const {
    return m_logMemo->toPlainText();
}

void TListingForm::save() {
    FileDialogRequest r;
    r.title = toQt(listingSaveTitle());
    r.filter = toQt(listingSaveFilter());
    r.defaultSuffix = toQt(listingDefaultExt());
    // The request sets no folder or name, so both stay empty strings; a cancelled dialog returns
    // no value and nothing more happens.
    const auto file = m_files.saveFile(this, r);
    if (!file) return;
    // The view writes the file; on failure the message is built in the same narrow text form as
    // the returned path.
    if (!m_view.save(*file))
        m_messages.error(std::string("Не удалось сохранить файл '"_cp) + *file + "'.");
}

}  // namespace quizora::srv
