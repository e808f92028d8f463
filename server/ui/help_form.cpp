/*
 * A separate window that shows HTML help pages from the program's compiled resources in a text
 * browser, with outside links handed to the system. pageUrl turns a page name into a "qrc" address
 * only when that resource exists, and showPage uses it to refuse missing pages. The resources are
 * registered lazily, on the first lookup.
 */
#include "help_form.h"

#include <QFile>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "dpi_scale.h"

// The pages live in the program's own resources, linked from a library.
static void initHelpResources() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this file-level helper.
    Q_INIT_RESOURCE(help);
}

namespace quizora::srv {

THelpForm::THelpForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Справочная система"));
    resize(dpiScaled(720), dpiScaled(560));
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    m_browser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
}

QString THelpForm::pageUrl(const QString& page) {
    // A function-local static runs initHelpResources once, on the first call, and C++ makes that
    // first run thread-safe; the comma expression only gives the static a value.
    static const bool ready = (initHelpResources(), true);
    (void)ready;
    const QString path = QStringLiteral(":/help/") + page + QStringLiteral(".html");
    // Example: page "index" gives ":/help/index.html"; if it exists the result is
    // "qrc:/help/index.html". QFile checks the ":" path, but the browser needs the qrc scheme.
    return QFile::exists(path) ? QStringLiteral("qrc") + path : QString();
}

bool THelpForm::showPage(const QString& page) {
    const QString url = pageUrl(page);
    if (url.isEmpty()) return false;
    m_browser->setSource(QUrl(url));
    return true;
}

QString THelpForm::shownPage() const {
    // After showPage("index") this reads back the qrc address set there; before any page it is the
    // browser's empty source.
    return m_browser->source().toString();
}

}  // namespace quizora::srv
