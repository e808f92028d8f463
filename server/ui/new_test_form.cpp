/*
 * Builds the new-test dialog with a folder field, a title field and a spin box for the minutes,
 * and runs it modally through ask. ask copies the caller's fields into the controls, runs exec,
 * and writes the edited values back only when OK accepted the dialog.
 */
#include "new_test_form.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "dpi_scale.h"
#include "qt_text.h"

namespace quizora::srv {

TNewTestForm::TNewTestForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NewTestForm"));
    setWindowTitle(QStringLiteral("Создание нового теста"));
    m_folderEdit = new QLineEdit(this);
    m_folderEdit->setObjectName(QStringLiteral("FolderEdit"));
    m_titleEdit = new QLineEdit(this);
    m_titleEdit->setObjectName(QStringLiteral("TitleEdit"));
    m_timeSE = new QSpinBox(this);
    m_timeSE->setObjectName(QStringLiteral("TimeSE"));
    // QSpinBox clamps to this range, so minutes outside it are shown clamped and come back clamped
    // on OK.
    m_timeSE->setRange(NewTestDialog::kMinMinutes, NewTestDialog::kMaxMinutes);
    // Only a starting value: ask overwrites it with the caller's minutes on every call.
    m_timeSE->setValue(10);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Название каталога"), m_folderEdit);
    form->addRow(QStringLiteral("Название теста"), m_titleEdit);
    form->addRow(QStringLiteral("Время на тест"), m_timeSE);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    // Only the OK button leads to accept, so exec returns Accepted for nothing else.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(dpiScaled(420));
}

bool TNewTestForm::ask(NewTestFields& fields) {
    m_folderEdit->setText(toQt(fields.folder));
    m_titleEdit->setText(toQt(fields.title));
    m_timeSE->setValue(fields.minutes);
    // The caret starts in the folder field on every call.
    m_folderEdit->setFocus();
    // On cancel or the close box the fields are left as the caller passed them, so the typed texts
    // are still there when the caller asks again.
    if (exec() != QDialog::Accepted) return false;
    fields.folder = fromQt(m_folderEdit->text());
    fields.title = fromQt(m_titleEdit->text());
    fields.minutes = m_timeSE->value();
    return true;
}

}  // namespace quizora::srv
