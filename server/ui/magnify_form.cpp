/*
 * A dialog that shows a picture file large. A stacked widget switches between a scroll area
 * holding a label, for images, and a RichTextView, for RTF pictures. load reads the file up to
 * kMaxPictureFileBytes, sets the title to the file name, picks the page and sizes the window to
 * fit the primary screen's work area. It returns false when the read or the decode fails.
 */
#include "magnify_form.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "cp1251.h"
#include "dpi_scale.h"
#include "editor/media_check.h"
#include "file_util.h"
#include "picture_decoder.h"
#include "qt_text.h"
#include "rich_text_view.h"

namespace quizora::srv {

TMagnifyForm::TMagnifyForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MagnifyForm"));
    m_pages = new QStackedWidget(this);
    m_scroll = new QScrollArea(m_pages);
    m_image = new QLabel(m_scroll);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_scroll->setWidget(m_image);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_rich = new RichTextView(m_pages);
    m_rich->setObjectName(QStringLiteral("RichEdit"));
    m_pages->addWidget(m_scroll);
    m_pages->addWidget(m_rich);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
}

bool TMagnifyForm::load(const std::string& path) {
    const auto bytes = readFile(path, static_cast<std::size_t>(kMaxPictureFileBytes));
    // A read that fails or goes over the size limit gives no bytes, and the dialog is left
    // unchanged.
    if (!bytes) return false;
    const std::size_t slash = path.rfind('/');
    // The title is the part after the last '/', or the whole path when there is none.
    setWindowTitle(toQt(slash == std::string::npos ? path : path.substr(slash + 1)));
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1024, 768);
    if (isRtfPicture(path)) {
        m_rich->setRtf(*bytes);
        m_pages->setCurrentWidget(m_rich);
        // RTF gets a fixed size of 700 by 600 scaled pixels, less when the work area minus 40 and
        // 80 is smaller.
        resize(std::min(screen.width() - 40, dpiScaled(700)),
               std::min(screen.height() - 80, dpiScaled(600)));
        return true;
    }
    const auto picture = decodePicture(QByteArray::fromStdString(*bytes));
    // A failed decode returns false, but the title has already been changed above.
    if (!picture) return false;
    m_image->setPixmap(QPixmap::fromImage(picture->image));
    m_image->adjustSize();
    m_pages->setCurrentWidget(m_scroll);
    // The window is 4 pixels larger than the image each way. Example: an 800 by 600 image on a
    // 1920 by 1040 area gives 804 by 604; a 3000 by 2000 image gives 1880 by 960, and the scroll
    // area scrolls.
    const QSize want = picture->image.size() + QSize(4, 4);
    resize(std::min(want.width(), screen.width() - 40),
           std::min(want.height(), screen.height() - 80));
    return true;
}

}  // namespace quizora::srv
