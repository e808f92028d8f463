/*
 * Builds the end-of-test dialog once and lays it out again for each end-window model. The
 * constructor creates every control at fixed 96-dpi positions scaled through dpiScaled. setModel
 * fills the texts, shows the icons, places the result text and the mark from the model's markLeft
 * and resultTop, and sizes the window to the model's height with the button centred at its foot.
 * Both icons share one spot, and the model's flags choose which of them shows.
 */
#include "info_form.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>

#include "dpi_scale.h"
#include "qt_text.h"
#include "station_art.h"

namespace quizora::cln {

namespace {

// Width of the client area at 96 dpi; the result panel, the mark and the centred button are all
// measured from it.
constexpr int kClientWidth = 460;
constexpr int kMsgLeft = 60;
constexpr int kMsgWidth = 387;
// The result text runs under the icon, so its two lines fit beside the mark.
constexpr int kResLeft = 16;
constexpr int kPanelTop = 58;
constexpr int kPanelHeight = 64;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 26;

// Font shared by the message and the result text.
QFont smallFont() {
    QFont f = pixelFont(QStringLiteral("MS Sans Serif"), 13);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

}  // namespace

TInfoForm::TInfoForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("InfoForm"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    // One design pixel in screen pixels, multiplied into the fixed offsets below.
    const int s = dpiScaled(1);

    m_image1 = new QLabel(this);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setPixmap(normalIcon());
    m_image1->setGeometry(12 * s, 12 * s, 40 * s, 40 * s);
    m_image2 = new QLabel(this);
    m_image2->setObjectName(QStringLiteral("Image2"));
    m_image2->setPixmap(timeUpIcon());
    // The time-up icon takes the normal icon's exact place; setModel picks which is visible.
    m_image2->setGeometry(m_image1->geometry());
    m_image2->hide();

    m_msgLabel = new QLabel(this);
    m_msgLabel->setObjectName(QStringLiteral("MsgLabel"));
    m_msgLabel->setFont(smallFont());
    m_msgLabel->setWordWrap(true);
    m_msgLabel->setTextFormat(Qt::PlainText);
    m_msgLabel->setGeometry(dpiScaled(kMsgLeft), 12 * s, dpiScaled(kMsgWidth), 40 * s);

    m_resPanel = new QFrame(this);
    m_resPanel->setObjectName(QStringLiteral("ResPanel"));
    m_resPanel->setFrameShape(QFrame::NoFrame);
    m_resPanel->setGeometry(0, dpiScaled(kPanelTop), dpiScaled(kClientWidth),
                            dpiScaled(kPanelHeight));
    m_resLabel = new QLabel(m_resPanel);
    m_resLabel->setObjectName(QStringLiteral("ResLabel"));
    m_resLabel->setFont(smallFont());
    m_resLabel->setWordWrap(true);
    m_resLabel->setTextFormat(Qt::PlainText);
    m_markLabel = new QLabel(m_resPanel);
    m_markLabel->setObjectName(QStringLiteral("MarkLabel"));
    QFont markFont = pixelFont(QStringLiteral("Arial"), 40, true);
    markFont.setStyleHint(QFont::SansSerif);
    m_markLabel->setFont(markFont);
    // A grey shadow without blur, offset two design pixels down and right, lies under the mark.
    auto* shadow = new QGraphicsDropShadowEffect(m_markLabel);
    shadow->setOffset(2 * s, 2 * s);
    shadow->setBlurRadius(0);
    shadow->setColor(QColor(128, 128, 128));
    m_markLabel->setGraphicsEffect(shadow);

    m_button1 = new QPushButton(QStringLiteral("ОК"), this);
    m_button1->setObjectName(QStringLiteral("Button1"));
    // Default and auto-default, so Enter closes the dialog through accept.
    m_button1->setDefault(true);
    m_button1->setAutoDefault(true);
    connect(m_button1, &QPushButton::clicked, this, &QDialog::accept);
}

void TInfoForm::setModel(const EndWindowModel& model) {
    const int s = dpiScaled(1);
    setWindowTitle(toQt(model.caption));
    m_msgLabel->setText(toQt(model.message));
    // Both icons follow the model's flags independently; with both false no icon shows.
    m_image1->setVisible(model.normalIcon);
    m_image2->setVisible(model.timeUpIcon);

    m_resPanel->setVisible(model.resultPanel);
    // The panel's contents are refreshed only while it is shown; a hidden panel keeps its last
    // texts, unseen.
    if (model.resultPanel) {
        m_resLabel->setText(toQt(model.resultText));
        // markLeft splits the panel: the result text runs from kResLeft to 8 design pixels before
        // it, and the mark runs from it to 8 pixels before the right edge. Example at scale 1 with
        // markLeft 300: the text spans x 16 to 292 (width 276); the mark is 460-300-8 = 152 wide
        // and 64-8 = 56 high.
        const int markLeft = dpiScaled(model.markLeft);
        m_resLabel->setGeometry(dpiScaled(kResLeft), dpiScaled(model.resultTop),
                                markLeft - dpiScaled(kResLeft) - 8 * s, 40 * s);
        m_markLabel->setText(toQt(model.markText));
        m_markLabel->setGeometry(markLeft, 0, dpiScaled(kClientWidth) - markLeft - 8 * s,
                                 dpiScaled(kPanelHeight) - 8 * s);
        QPalette pal = m_markLabel->palette();
        // The mark's colour is the model's RGB triple, set as the label's text colour.
        pal.setColor(QPalette::WindowText,
                     QColor(model.markColour.red, model.markColour.green, model.markColour.blue));
        m_markLabel->setPalette(pal);
        m_markLabel->setVisible(model.markVisible);
    }

    const int height = dpiScaled(model.height);
    const int width = dpiScaled(kClientWidth);
    // The button is centred across and sits 10 design pixels above the bottom. At scale 1 and
    // height 200: x = (460-90)/2 = 185, y = 200-26-10 = 164.
    m_button1->setGeometry((width - dpiScaled(kButtonWidth)) / 2,
                           height - dpiScaled(kButtonHeight) - 10 * s, dpiScaled(kButtonWidth),
                           dpiScaled(kButtonHeight));
    // The fixed size stops the pupil from resizing the dialog; the button takes the focus, so
    // Enter closes it.
    setFixedSize(width, height);
    m_button1->setFocus();
}

}  // namespace quizora::cln
