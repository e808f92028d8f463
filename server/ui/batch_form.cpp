/*
 * Implements the batch export window: the export calls offer once per test, which fills in the
 * title and suggested name, runs the dialog modally, and returns the choice together with the
 * name, extension and folder entered. m_folder persists across offers, so a folder picked for one
 * test carries over to the ones after it. editPaths hands the HTML settings to the onEditPaths
 * hook, and onShown lets tests act on the window while it is open.
 */
#include "batch_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "dpi_scale.h"
#include "file_dialogs.h"
#include "file_util.h"
#include "qt_text.h"
#include "server_art.h"

namespace quizora::srv {

TBatchForm::TBatchForm(FileDialogs& files, std::string folder, QWidget* parent)
    : QDialog(parent), m_files(files), m_folder(std::move(folder)) {
    setObjectName(QStringLiteral("BatchForm"));
    setWindowTitle(QStringLiteral("Экспорт всех тестов текущего каталога"));
    setMinimumWidth(dpiScaled(520));

    m_dirEdit = new QLineEdit(this);
    m_dirEdit->setObjectName(QStringLiteral("DirEdit"));
    m_dirEdit->setReadOnly(true);
    auto* dirBtn = new QToolButton(this);
    dirBtn->setObjectName(QStringLiteral("DirBtn"));
    dirBtn->setIcon(serverGlyph(ServerGlyph::Folder));
    dirBtn->setToolTip(QStringLiteral("Выбор каталога с тестами "));
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("TitleLabel"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    QFont bold = m_titleLabel->font();
    bold.setBold(true);
    m_titleLabel->setFont(bold);
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("NameEdit"));
    m_extCB = new QComboBox(this);
    m_extCB->setObjectName(QStringLiteral("ExtCB"));
    m_extCB->addItems({QStringLiteral("htm"), QStringLiteral("html")});
    m_extCB->setCurrentIndex(0);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto* skip = new QPushButton(QStringLiteral("Пропустить"), this);
    skip->setObjectName(QStringLiteral("SkipBtn"));
    skip->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Каталог для группы тестов"), this), 0, 0);
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(m_dirEdit, 1);
    dirRow->addWidget(dirBtn);
    grid->addLayout(dirRow, 0, 1);
    grid->addWidget(m_titleLabel, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Имя файла"), this), 2, 0);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(m_nameEdit, 1);
    nameRow->addWidget(new QLabel(QStringLiteral("."), this));
    nameRow->addWidget(m_extCB);
    grid->addLayout(nameRow, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(skip);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, [this] {
        // Both buttons accept the dialog; only m_choice tells OK from "Пропустить".
        m_choice = BatchAnswer::Ok;
        accept();
    });
    connect(skip, &QPushButton::clicked, this, [this] {
        m_choice = BatchAnswer::Skip;
        accept();
    });
    connect(dirBtn, &QToolButton::clicked, this, [this] {
        FileDialogRequest r;
        r.title =
            QStringLiteral("Выберите каталог, в который будут записаны тесты в виде веб-страниц.");
        r.folder = m_folder;
        // The folder changes only when one is picked; withSlash keeps it ending in a separator for
        // the name appended later.
        if (auto chosen = m_files.folder(this, r)) {
            m_folder = withSlash(*chosen);
            m_dirEdit->setText(toQt(m_folder));
        }
    });
}

void TBatchForm::editPaths(WebExportPaths& paths) {
    // With no hook set, the paths stay as they are.
    if (onEditPaths) onEditPaths(paths);
}

BatchAnswer TBatchForm::offer(const BatchOffer& offer) {
    m_dirEdit->setText(toQt(m_folder));
    m_titleLabel->setText(toQt(offer.title));
    m_nameEdit->setText(toQt(offer.suggestedName));
    m_nameEdit->setFocus();
    // Closing the window any other way leaves this value, so the answer is Close.
    m_choice = BatchAnswer::Close;
    if (onShown) onShown(*this);
    exec();
    BatchAnswer answer;
    answer.choice = m_choice;
    // Surrounding spaces are trimmed; the name may come back empty.
    answer.name = fromQt(m_nameEdit->text().trimmed());
    // Item 1 is "html"; any other index counts as "htm".
    answer.extension = m_extCB->currentIndex() == 1 ? PageExtension::Html : PageExtension::Htm;
    answer.folder = m_folder;
    return answer;
}

}  // namespace quizora::srv
