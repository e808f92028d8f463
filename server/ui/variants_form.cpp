/*
 * Asks how many variants to build, under what title, into which folder and in which draw order,
 * then passes that to the console as a VariantsRequest. The setup is read from the console once,
 * at construction, and its pools go into the request unchanged. After the dialog closes, the
 * caller reads folder() for the next showing and saved() for what the console reported.
 */
#include "variants_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "dpi_scale.h"
#include "file_dialogs.h"
#include "file_util.h"
#include "qt_text.h"
#include "server_art.h"
#include "text_util.h"

namespace quizora::srv {

TVariantsForm::TVariantsForm(Console& console, Messages& messages, FileDialogs& files,
                             std::string folder, QWidget* parent)
    : QDialog(parent),
      m_console(console),
      m_messages(messages),
      m_files(files),
      m_folder(std::move(folder)) {
    setObjectName(QStringLiteral("VariantsForm"));
    setWindowTitle(QStringLiteral("Генератор вариантов в формате HTML"));
    setMinimumWidth(dpiScaled(520));
    m_setup = m_console.variantsSetup();

    m_infoLabel = new QLabel(toQt(m_setup.infoLine), this);
    m_infoLabel->setObjectName(QStringLiteral("InfoLabel"));
    m_countSE = new QSpinBox(this);
    m_countSE->setObjectName(QStringLiteral("CountSE"));
    // The count is kept between 1 and 9999: a setup allDifferent of 0 shows as 1, and 12 shows as
    // 12.
    m_countSE->setRange(1, 9999);
    m_countSE->setValue(std::max(1, m_setup.allDifferent));
    m_titleEdit = new QLineEdit(toQt(m_setup.title), this);
    m_titleEdit->setObjectName(QStringLiteral("TitleEdit"));
    auto* choice = new QGroupBox(QStringLiteral("Выбор вопросов"), this);
    m_randomRB = new QRadioButton(QStringLiteral("случайный"), choice);
    m_randomRB->setObjectName(QStringLiteral("RandomRB"));
    m_inOrderRB = new QRadioButton(QStringLiteral("подряд (все варианты разные)"), choice);
    m_inOrderRB->setObjectName(QStringLiteral("InOrderRB"));
    // In-order drawing is the default choice.
    m_inOrderRB->setChecked(true);
    auto* choiceLayout = new QHBoxLayout(choice);
    choiceLayout->addWidget(m_randomRB);
    choiceLayout->addWidget(m_inOrderRB);
    m_dirEdit = new QLineEdit(toQt(m_folder), this);
    m_dirEdit->setObjectName(QStringLiteral("DirEdit"));
    // Read-only: the folder changes only through the folder button, which keeps m_folder and this
    // text in step.
    m_dirEdit->setReadOnly(true);
    auto* dirBtn = new QToolButton(this);
    dirBtn->setObjectName(QStringLiteral("DirBtn"));
    dirBtn->setIcon(serverGlyph(ServerGlyph::Folder));
    dirBtn->setToolTip(QStringLiteral("Выбор каталога для сохранения HTML-файлов"));
    auto* build = new QPushButton(QStringLiteral("Построить"), this);
    build->setObjectName(QStringLiteral("BuildBtn"));
    // Default button, so Enter starts the build.
    build->setDefault(true);

    auto* countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("Построить"), this));
    countRow->addWidget(m_countSE);
    countRow->addWidget(new QLabel(QStringLiteral("вариантов."), this));
    countRow->addStretch();
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Название теста"), this), 0, 0);
    grid->addWidget(m_titleEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Каталог для сохранения HTML-файлов"), this), 1, 0);
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(m_dirEdit, 1);
    dirRow->addWidget(dirBtn);
    grid->addLayout(dirRow, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(build);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_infoLabel);
    layout->addLayout(countRow);
    layout->addLayout(grid);
    layout->addWidget(choice);
    layout->addLayout(buttons);

    connect(dirBtn, &QToolButton::clicked, this, [this] {
        FileDialogRequest r;
        r.title = QStringLiteral("Выбор каталога для сохранения HTML-файлов");
        r.folder = m_folder;
        // A cancelled choice leaves the folder as it was.
        if (auto chosen = m_files.folder(this, r)) {
            // The pages are named by the folder text followed by "var".
            m_folder = withSlash(*chosen);
            m_dirEdit->setText(toQt(m_folder));
        }
    });
    connect(build, &QPushButton::clicked, this, [this] {
        // This question decides whether wrong answers are shown. Cancel leaves the dialog open
        // with nothing built, Yes shows them, and any other reply does not.
        const Reply reply = m_messages.askCancel(std::string(showWrongQuestion()));
        if (reply == Reply::Cancel) return;
        VariantsRequest request;
        request.pools = m_setup.pools;
        request.variants = m_countSE->value();
        // The title is trimmed of surrounding blanks before it is sent.
        request.name = trim(fromQt(m_titleEdit->text()));
        request.folder = m_folder;
        request.draw = m_randomRB->isChecked() ? VariantDraw::Random : VariantDraw::InOrder;
        request.showWrong = reply == Reply::Yes ? ShowWrongAnswers::Yes : ShowWrongAnswers::No;
        // saved() reports the console's result, and the dialog closes as accepted whatever that
        // result is.
        m_saved = m_console.generateVariants(std::move(request));
        accept();
    });
}

}  // namespace quizora::srv
