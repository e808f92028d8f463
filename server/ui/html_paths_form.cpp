/*
 * A dialog that edits three export paths (style sheet, script and pictures) through a
 * WebExportPathsEdit built on the caller's paths. The line edits are filled from m_edit.fields(),
 * and typed text is read back into those fields before site paths are inserted or OK is pressed.
 * Only OK calls m_edit.ok(); Cancel and closing the window reject without calling it.
 */
#include "html_paths_form.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dpi_scale.h"
#include "qt_text.h"

namespace quizora::srv {

THtmlPathsForm::THtmlPathsForm(WebExportPaths& paths, QWidget* parent)
    : QDialog(parent), m_edit(paths) {
    setObjectName(QStringLiteral("HtmlPathsForm"));
    setWindowTitle(QStringLiteral("Настройка экспорта тестов в формате HTML"));
    setMinimumWidth(dpiScaled(460));
    m_cssEdit = new QLineEdit(this);
    m_cssEdit->setObjectName(QStringLiteral("CssEdit"));
    m_jsEdit = new QLineEdit(this);
    m_jsEdit->setObjectName(QStringLiteral("JsEdit"));
    m_imagesEdit = new QLineEdit(this);
    m_imagesEdit->setObjectName(QStringLiteral("ImagesEdit"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Путь к CSS-файлу"), m_cssEdit);
    form->addRow(QStringLiteral("Путь к Javascript-файлу"), m_jsEdit);
    form->addRow(QStringLiteral("Путь к рисункам"), m_imagesEdit);

    auto* site = new QPushButton(QStringLiteral("Вставить стандартные пути для сайта"), this);
    site->setObjectName(QStringLiteral("SiteBtn"));
    auto* clear = new QPushButton(QStringLiteral("Очистить пути"), this);
    clear->setObjectName(QStringLiteral("ClearBtn"));
    auto* ok = new QPushButton(QStringLiteral("ОК"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    // Only OK stays a default button, so Enter in a line edit accepts the dialog rather than
    // clicking one of the other buttons.
    for (QPushButton* b : {site, clear, cancel}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(site);
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(site, &QPushButton::clicked, this, [this] {
        // Typed text goes into the edit object first, so insertSitePaths works from what is on
        // screen; the result is then shown.
        m_edit.fields() = read();
        m_edit.insertSitePaths();
        showPaths(m_edit.fields());
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        // The fields are not read first: after clearPaths they are redrawn from the edit object,
        // so typed text is replaced.
        m_edit.clearPaths();
        showPaths(m_edit.fields());
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // The fields are read before ok() so that typed changes are what it keeps; accept() closes
        // the dialog afterwards.
        m_edit.fields() = read();
        m_edit.ok();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The first display shows the values the edit object starts with.
    showPaths(m_edit.fields());
}

void THtmlPathsForm::showPaths(const WebExportPaths& paths) {
    m_cssEdit->setText(toQt(paths.styleSheet));
    m_jsEdit->setText(toQt(paths.script));
    m_imagesEdit->setText(toQt(paths.pictures));
}

WebExportPaths THtmlPathsForm::read() const {
    // Only the three path members are set from the edits; any other members keep their defaults.
    WebExportPaths paths;
    paths.styleSheet = fromQt(m_cssEdit->text());
    paths.script = fromQt(m_jsEdit->text());
    paths.pictures = fromQt(m_imagesEdit->text());
    return paths;
}

}  // namespace quizora::srv
