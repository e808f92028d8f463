// TMainForm: redrawing the controls from the controller and its engines.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>

#include "main_form.h"
#include "qt_text.h"
#include "question_list_view.h"
#include "server_art.h"

namespace quizora::srv {

namespace {

// A spin field shows the engine's value even where the engine lets it
// stand outside the field's usual bounds (0 questions of an empty test).
void showSpin(QSpinBox* box, int value, int lowest, int highest, bool enabled) {
    // Blocking signals keeps the redraw from feeding back into the form's change handlers.
    const QSignalBlocker block(box);
    // The range is widened to hold the value before setValue runs, so the value is not clamped.
    // For example, a value of 0 with bounds 1..10 gets the range 0..10 and shows 0.
    box->setRange(std::min(lowest, value), std::max(highest, value));
    box->setValue(value);
    box->setEnabled(enabled);
}

// Rebuilds a combo box only when its entries changed, so that an open
// drop-down and the keyboard position survive a redraw.
void showItems(QComboBox* box, QStringList& shown, const QStringList& items, int current) {
    const QSignalBlocker block(box);
    // Comparing against the list last shown avoids clear(), which would close an open drop-down
    // and lose its position.
    if (shown != items) {
        box->clear();
        box->addItems(items);
        shown = items;
    }
    // An index of -1 leaves the box with no current entry.
    box->setCurrentIndex(current);
}

}  // namespace

void TMainForm::refreshAll() {
    // m_refreshing stays true through every sub-refresh below and is cleared only at the end.
    m_refreshing = true;
    setWindowTitle(toQt(m_console->caption()));
    refreshRoots();
    refreshTests();
    refreshButtons();
    refreshPanel();
    refreshExchange();
    refreshSessionPanel();
    m_marksLabel->setText(toQt(m_console->settings().marksCaption()));
    {
        const QSignalBlocker block(m_stayOnTopBtn);
        m_stayOnTopBtn->setChecked(m_console->settings().stayOnTop);
    }
    m_refreshing = false;
}

void TMainForm::refreshRoots() {
    QStringList items;
    for (const PathSetting& root : m_console->catalog().roots().items()) items << toQt(root.path);
    // The first root is always the current one, which is why chooseRoot ignores index 0. An empty
    // list selects nothing.
    showItems(m_testDirCB, m_shownRoots, items, items.isEmpty() ? -1 : 0);
}

void TMainForm::refreshTests() {
    QStringList items;
    for (const TestEntry& entry : m_console->catalog().tests()) items << toQt(entry.text);
    // The open test's index selects the entry.
    showItems(m_testsCB, m_shownTests, items, m_console->catalog().openIndex());
}

void TMainForm::refreshQuestions() {
    // Reloading the list can change what is selected, so the buttons are redrawn after it.
    m_questLB->reload();
    refreshButtons();
}

void TMainForm::refreshButtons() {
    const CatalogButtons b = m_console->catalog().buttons();
    m_addBtn->setEnabled(b.add);
    m_editBtn->setEnabled(b.edit);
    m_delBtn->setEnabled(b.remove);
    m_upBtn->setEnabled(b.up);
    m_downBtn->setEnabled(b.down);
    // The list, both exports and the import share a single enable rule from the catalog.
    m_listBtn->setEnabled(b.testViews);
    m_webExportBtn->setEnabled(b.testViews);
    m_exportBtn->setEnabled(b.testViews);
    m_importBtn->setEnabled(b.testViews);
    // This matches the rootDir guard in newTest.
    m_newTestBtn->setEnabled(!m_console->catalog().rootDir().empty());
}

void TMainForm::refreshPanel() {
    // The previous flag is restored at the end, so a call from inside refreshAll leaves
    // m_refreshing true until refreshAll finishes.
    const bool wasRefreshing = m_refreshing;
    m_refreshing = true;
    const SelectionPanel& p = m_console->panel();
    const auto total = p.totalLabel();
    // No total from the panel clears the label.
    m_qTotalLabel->setText(total ? QString::number(*total) : QString());
    // The questions count has a lower bound of 1, widened by showSpin when the panel reports 0.
    showSpin(m_qActualSE, p.count(), 1, p.countMax(), p.countEnabled());
    showSpin(m_fromSE, p.from(), 1, p.fromMax(), p.rangeEnabled());
    showSpin(m_toSE, p.to(), 1, p.toMax(), p.rangeEnabled());
    showSpin(m_timeSE, p.minutes(), 1, p.minutesMax(), true);
    {
        const QSignalBlocker a(m_randomRB);
        const QSignalBlocker b(m_succRB);
        m_randomRB->setChecked(p.mode() == SelectionMode::Random);
        m_succRB->setChecked(p.mode() == SelectionMode::Consecutive);
        m_randomRB->setEnabled(p.randomEnabled());
        m_succRB->setEnabled(p.consecutiveEnabled());
    }
    {
        const QSignalBlocker block(m_diffVarCB);
        m_diffVarCB->setChecked(p.differentSets());
        m_diffVarCB->setEnabled(p.differentSetsEnabled());
    }
    // The start button stays disabled while a session is open, whatever the panel says.
    m_netTestBtn->setEnabled(p.startEnabled() && !m_console->runOpen());
    m_netTestBtn->setDefault(p.startIsDefault());
    {
        const QSignalBlocker block(m_multiTestCB);
        m_multiTestCB->setChecked(m_console->multiTestOn());
    }
    const bool multiButtons = m_console->multiTestButtonsShown();
    // The multi-test buttons are shown and enabled together, so a hidden button is never left
    // enabled.
    m_multiSetBtn->setVisible(multiButtons);
    m_multiSetBtn->setEnabled(multiButtons);
    m_variantsBtn->setVisible(multiButtons);
    m_variantsBtn->setEnabled(multiButtons);
    m_refreshing = wasRefreshing;
}

void TMainForm::refreshExchange() {
    const bool owns = m_console->exchangeControlsEnabled();
    const ServerSettings& s = m_console->settings();
    // The exchange folder is always shown, even when the controls for changing it are disabled.
    m_netDirEdit->setText(toQt(m_console->exchangeFolder()));
    m_netDirEdit->setEnabled(owns);
    m_netDirBtn->setEnabled(owns);
    {
        const QSignalBlocker block(m_directNetCB);
        m_directNetCB->setChecked(s.tcpConnect);
        m_directNetCB->setEnabled(owns);
    }
    // The field keeps what is being typed until Enter.
    if (!m_portEdit->hasFocus()) m_portEdit->setText(toQt(s.tcpPortText));
    // Whether the port field is enabled is decided separately from the other exchange controls.
    m_portEdit->setEnabled(m_console->portFieldEnabled());
}

void TMainForm::refreshSessionPanel() {
    const SessionPanel& sp = m_console->sessionPanel();
    // Only the panel's visibility depends on shown(); its values are written either way.
    m_localPanel->setVisible(sp.shown());
    const QSignalBlocker a(m_sessionNoEdit);
    const QSignalBlocker b(m_incSessionNoCB);
    const QSignalBlocker c(m_noDeleteCB);
    m_sessionNoEdit->setValue(sp.sessionNo());
    m_incSessionNoCB->setChecked(sp.autoIncrement());
    m_noDeleteCB->setChecked(sp.noDelete());
}

void TMainForm::refreshBanner() {
    // The banner is widened to the label's current width, which is why show and resize both call
    // this.
    m_bannerImage->setPixmap(widenedBanner(m_banner, m_bannerImage->width()));
}

}  // namespace quizora::srv
