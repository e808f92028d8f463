/*
 * Shows either a question's picture or its RTF illustration in one modal dialog. A scroll area and
 * a rich text view share one vertical layout above a button bar, and only one of them is shown.
 * setPicture chooses between natural size and a scaled copy by comparing with the screen's work
 * area; setRtf gives the dialog the test window's size. Both end in centre, which resizes the
 * dialog and centres it in the work area. m_picture holds the unscaled picture only in picture
 * mode, so copying, by button or by Ctrl+C, puts the original on the clipboard and does nothing
 * for RTF.
 */
#include "magnify_form.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "dpi_scale.h"
#include "rich_text_view.h"

namespace quizora::cln {

namespace {
// Room around a picture shown at its natural size.
constexpr int kPictureMargin = 5;
// A scaled picture leaves this much of the scrolling area free.
constexpr int kScaledMargin = 10;
}  // namespace

TMagnifyForm::TMagnifyForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MagnifyForm"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    m_scrollBox = new QScrollArea(this);
    m_scrollBox->setObjectName(QStringLiteral("ScrollBox"));
    m_scrollBox->setAlignment(Qt::AlignCenter);
    m_scrollBox->setBackgroundRole(QPalette::Base);
    // No parent here: setWidget hands the label to the scroll area.
    m_image = new QLabel;
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setAlignment(Qt::AlignCenter);
    m_scrollBox->setWidget(m_image);
    // Hidden until setRtf shows it; both views have stretch 1 in the layout, and only the shown
    // one takes room.
    m_richEdit = new RichTextView(this);
    m_richEdit->setObjectName(QStringLiteral("RichEdit"));
    m_richEdit->hide();

    m_buttonBar = new QWidget(this);
    m_copyBtn = new QPushButton(QStringLiteral("Копировать"), m_buttonBar);
    m_copyBtn->setObjectName(QStringLiteral("CopyBtn"));
    auto* closeBtn = new QPushButton(QStringLiteral("Закрыть"), m_buttonBar);
    closeBtn->setObjectName(QStringLiteral("CloseBtn"));
    closeBtn->setDefault(true);
    auto* bar = new QHBoxLayout(m_buttonBar);
    bar->setContentsMargins(dpiScaled(6), dpiScaled(4), dpiScaled(6), dpiScaled(4));
    bar->addStretch();
    bar->addWidget(m_copyBtn);
    bar->addWidget(closeBtn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_scrollBox, 1);
    layout->addWidget(m_richEdit, 1);
    layout->addWidget(m_buttonBar);

    connect(m_copyBtn, &QPushButton::clicked, this, &TMagnifyForm::copy);
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::accept);
    // Ctrl+C works through a shortcut even while the copy button is hidden; then copy finds a null
    // picture and does nothing.
    auto* copyKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_C), this);
    connect(copyKey, &QShortcut::activated, this, &TMagnifyForm::copy);
}

void TMagnifyForm::setPicture(const QImage& picture) {
    setWindowTitle(QStringLiteral("Рисунок к вопросу"));
    m_picture = picture;
    m_copyBtn->setVisible(true);
    m_richEdit->hide();
    m_scrollBox->show();
    // Without a screen, a 1024x768 work area is assumed.
    const QRect work = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // A fixed estimate of the frame, 16 by 40 design pixels, is added when testing against the
    // work area.
    const QSize frameExtra = QSize(dpiScaled(16), dpiScaled(40));  // title bar and borders
    const int margin = dpiScaled(kPictureMargin);
    const int barHeight = m_buttonBar->sizeHint().height();
    // Natural client size: the picture plus the margin and the scroll frame on each side, plus the
    // button bar below. Example: a 600x400 picture at scale 1, frame 1 and a bar 34 high gives 612
    // by 446.
    const QSize natural(picture.width() + 2 * margin + 2 * m_scrollBox->frameWidth(),
                        picture.height() + 2 * margin + 2 * m_scrollBox->frameWidth() + barHeight);
    // The picture fits when its client size plus the frame estimate is within the work area on
    // both axes.
    if (natural.width() + frameExtra.width() <= work.width() &&
        natural.height() + frameExtra.height() <= work.height()) {
        m_image->setPixmap(QPixmap::fromImage(picture));
        // The centred label is larger than the picture by the margin, which leaves kPictureMargin
        // free on every side.
        m_image->resize(picture.size() + QSize(2 * margin, 2 * margin));
        centre(natural);
        return;
    }
    // Too large: the whole work area, the picture scaled down to the
    // scrolling area less a margin, keeping its proportions.
    const QSize window = work.size() - frameExtra;
    // room is the inside of the scroll area less kScaledMargin; expandedTo(1,1) keeps the scaling
    // target positive on a tiny work area.
    const QSize room(
        window.width() - 2 * m_scrollBox->frameWidth() - dpiScaled(kScaledMargin),
        window.height() - barHeight - 2 * m_scrollBox->frameWidth() - dpiScaled(kScaledMargin));
    // The scaled copy is for display only; m_picture keeps the original for copying.
    const QImage scaled =
        picture.scaled(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_image->setPixmap(QPixmap::fromImage(scaled));
    m_image->resize(scaled.size());
    centre(window);
}

void TMagnifyForm::setRtf(const std::string& rtf, const QSize& testWindowSize) {
    setWindowTitle(QStringLiteral("Дополнительная информация к вопросу"));
    // Clearing m_picture makes copy do nothing for the illustration.
    m_picture = QImage();
    m_copyBtn->setVisible(false);
    m_scrollBox->hide();
    m_richEdit->show();
    m_richEdit->setRtf(rtf);
    // Each time, the view starts at the top of the text.
    m_richEdit->scrollToTop();
    centre(testWindowSize);
}

// Gives the dialog this client size and centres it in the screen's work area; without a screen it
// keeps its position.
void TMagnifyForm::centre(const QSize& size) {
    resize(size);
    if (const QScreen* s = screen()) {
        const QRect work = s->availableGeometry();
        move(work.center() - QPoint(size.width() / 2, size.height() / 2));
    }
}

// Copies the unscaled original, never the scaled display copy.
void TMagnifyForm::copy() {
    if (!m_picture.isNull()) QApplication::clipboard()->setImage(m_picture);
}

}  // namespace quizora::cln
