/*
 * Runs the teacher's window for one test run: a registration page, then results and analysis pages
 * that are redrawn after every poll of the run. A single-shot timer starts a background poll
 * through RunPoller; when it finishes, pollFinished redraws everything, restarts the timer and
 * replays actions that were queued meanwhile. Every action that touches the run goes through
 * withEngine, so the run is never used by a poll and a window action at once. Closing waits for
 * any poll to finish, then asks the run to close. It stays open if the run refuses. The session
 * end forces the close without asking.
 */
#include "run_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSessionManager>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "archive/archive_view.h"
#include "console/console.h"
#include "dpi_scale.h"
#include "print_preview.h"
#include "qt_text.h"
#include "run_form_art.h"
#include "run_form_grid.h"
#include "run_form_poller.h"
#include "run_form_stats.h"
#include "settings/server_settings.h"
#include "stay_on_top.h"

namespace quizora::srv {

namespace {

// Any value other than Off or On, Greyed included, shows as the partial tick of a tristate box.
Qt::CheckState checkState(TriState s) {
    switch (s) {
        case TriState::Off:
            return Qt::Unchecked;
        case TriState::On:
            return Qt::Checked;
        case TriState::Greyed:
            break;
    }
    return Qt::PartiallyChecked;
}

// Makes the small flat save button placed beside a group of restrictions; the caller wires its
// click.
QToolButton* saveButton(const char* name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(runGlyph(RunGlyph::Save));
    b->setToolTip(QStringLiteral("Сохранить ограничения"));
    b->setAutoRaise(true);
    return b;
}

}  // namespace

// The lambdas hold the console by reference, so the console must outlive the returned host and any
// window built from it.
RunFormHost runFormHost(Console& console) {
    RunFormHost host;
    host.buildPool = [&console] { return console.buildQuestionPool(false); };
    host.saveRestrictions = [&console](const Restrictions& r, SavedRestriction which) {
        return console.saveRestriction(r, which);
    };
    host.settings = &console.settings();
    // Reports are the teacher's: dialogs start in the documents folder.
    host.saveFolder.clear();
    return host;
}

TRunForm::TRunForm(RunSession& run, RunFormHost host, Messages& messages, FileDialogs& files,
                   QWidget* parent)
    : QDialog(parent),
      m_run(run),
      m_host(std::move(host)),
      m_messages(messages),
      m_files(files),
      // The item statistics follow each poll on the same thread.
      m_poller(std::make_unique<RunPoller>([&run, stats = new LiveStatistics(this)] {
          // The statistics refresh right after the poll, on the poller's thread, so they always
          // match the run state that was just polled.
          run.poll();
          stats->refresh(run);
      })) {
    setObjectName(QStringLiteral("RunForm"));
    setWindowTitle(toQt(m_run.caption()));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    // Both the report folder and the spreadsheet folder start from the host's folder.
    m_saveFolder = m_host.saveFolder;
    m_xlsFolder = m_host.saveFolder;

    m_pageControl = new QTabWidget(this);
    m_pageControl->setObjectName(QStringLiteral("PageControl"));
    m_regSheet = buildRegistrationPage();
    m_resultSheet = buildResultsPage();
    m_analysisSheet = buildAnalysisPage();
    m_pageControl->addTab(m_regSheet, QStringLiteral("Регистрация"));
    m_pageControl->addTab(m_resultSheet, toQt(m_run.resultsTabCaption()));
    m_pageControl->addTab(m_analysisSheet, QStringLiteral("Анализ"));

    // Shown while the run's results are not safe (a full disk): the teacher
    // must know before the close, not after it.
    m_storageLbl = new QLabel(this);
    m_storageLbl->setObjectName(QStringLiteral("StorageLbl"));
    m_storageLbl->setWordWrap(true);
    m_storageLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont warningFont = m_storageLbl->font();
    warningFont.setBold(true);
    m_storageLbl->setFont(warningFont);
    m_storageLbl->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pageControl, 1);
    layout->addWidget(m_storageLbl);
    layout->addWidget(buildBottomBar());
    bindKeys();
    m_chartBox->viewport()->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);

    preview = [this](const PrintJob& job) {
        StayOnTopGuard guard;
        PrintPreview p(job, this);
        p.exec();
    };

    // The LiveStatistics created in the poller's lambda is a direct child of this window; the run
    // is handed its statistics so it can use them.
    if (const auto* stats = findChild<LiveStatistics*>(QString(), Qt::FindDirectChildrenOnly))
        m_run.setStatistics(&stats->statistics());
    connect(m_poller.get(), &RunPoller::pollFinished, this, &TRunForm::pollFinished);
    // Single-shot: the next poll is scheduled only after the previous one has finished, so polls
    // never overlap.
    m_timer.setInterval(kPollMs);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TRunForm::tick);
    // Windows ending the desktop session: the results are stored, nothing
    // is asked and the folder is left as it is.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { endSession(); });

    // The window opens on its registration page alone.
    m_pageControl->setTabVisible(m_pageControl->indexOf(m_resultSheet), m_run.started());
    // Analysis stays hidden here even for a run already started; only results or registration
    // shows, depending on started().
    m_pageControl->setTabVisible(m_pageControl->indexOf(m_analysisSheet), false);
    m_pageControl->setTabVisible(m_pageControl->indexOf(m_regSheet), !m_run.started());
    refreshRestrictions();
    const bool onTop = m_host.settings && m_host.settings->stayOnTop;
    setStayOnTopState(onTop);
    // Blocked signals keep the initial tick from calling setFullArchive and writing back to the
    // run and the settings.
    for (QToolButton* b : m_fullArchiveButtons) {
        const QSignalBlocker block(b);
        b->setChecked(m_run.fullArchive());
        b->setToolTip(toQt(fullArchiveHint(m_run.fullArchive())));
    }
    refreshAll();
    resize(dpiScaled(640), dpiScaled(500));
    m_timer.start();
}

TRunForm::~TRunForm() {
    // The timer stops first so no new poll starts while the poller is being torn down.
    m_timer.stop();
    // A poll still running finishes first; what it brings is not drawn.
    disconnect(m_poller.get(), nullptr, this, nullptr);
    m_poller.reset();
    // The statistics go with the window; the run may be closed after it.
    m_run.setStatistics(nullptr);
}

QWidget* TRunForm::buildRegistrationPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("RegSheet"));
    auto* listLabel = new QLabel(QStringLiteral("Зарегистрированные рабочие станции:"), page);
    m_wsListLB = new QListWidget(page);
    m_wsListLB->setObjectName(QStringLiteral("WSListLB"));
    listLabel->setBuddy(m_wsListLB);
    auto* explain = new QLabel(
        QStringLiteral("Ученики регистрируются на рабочих станциях и появляются в этом списке. "
                       "Когда все зарегистрировались, выберите ограничения и нажмите "
                       "«Начать тест»: станции получат вопросы, а окно перейдёт к результатам."),
        page);
    explain->setObjectName(QStringLiteral("ExplainLabel"));
    explain->setWordWrap(true);

    auto* box = new QGroupBox(QStringLiteral("Ограничения"), page);
    box->setObjectName(QStringLiteral("RestrictBox"));
    m_stopRegCB = new QCheckBox(QStringLiteral("Прекратить регистрацию"), box);
    m_stopRegCB->setObjectName(QStringLiteral("StopRegCB"));
    m_stopRegCB->setToolTip(
        QStringLiteral("После начала теста новые станции не смогут присоединиться"));
    m_strictCB = new QCheckBox(QStringLiteral("Строгое оценивание вопросов"), box);
    m_strictCB->setObjectName(QStringLiteral("StrictCB"));
    auto* saveStrict = saveButton("SaveStrictSB", box);
    auto* laterLabel = new QLabel(QStringLiteral("Кнопка «Отвечу потом»:"), box);
    m_noLaterCB = new QCheckBox(QStringLiteral("Ограничить использование"), box);
    m_noLaterCB->setObjectName(QStringLiteral("NoLaterCB"));
    auto* saveLater = saveButton("SaveNoLaterSB", box);
    m_noRB = new QRadioButton(QStringLiteral("запретить совсем"), box);
    m_noRB->setObjectName(QStringLiteral("NoRB"));
    m_neBoleeRB = new QRadioButton(QStringLiteral("не более"), box);
    m_neBoleeRB->setObjectName(QStringLiteral("NeBoleeRB"));
    m_laterSE = new QSpinBox(box);
    m_laterSE->setObjectName(QStringLiteral("LaterSE"));
    m_laterSE->setRange(1, 254);
    m_razLabel = new QLabel(QStringLiteral("раз"), box);
    m_razLabel->setObjectName(QStringLiteral("RazLabel"));
    auto* showLabel = new QLabel(QStringLiteral("Показывать ученику:"), box);
    auto* saveShow = saveButton("SaveShowModeSB", box);
    m_showResCB = new QCheckBox(QStringLiteral("итоговую сумму баллов"), box);
    m_showResCB->setObjectName(QStringLiteral("ShowResCB"));
    m_showMarkCB = new QCheckBox(QStringLiteral("итоговую отметку"), box);
    m_showMarkCB->setObjectName(QStringLiteral("ShowMarkCB"));
    m_showCurResCB = new QCheckBox(QStringLiteral("текущий результат"), box);
    m_showCurResCB->setObjectName(QStringLiteral("ShowCurResCB"));
    m_stayOnTopCB = new QCheckBox(QStringLiteral("Поверх всех окон"), box);
    m_stayOnTopCB->setObjectName(QStringLiteral("StayOnTopCB"));
    m_fullScreenCB = new QCheckBox(QStringLiteral("Развернуть на полный экран"), box);
    m_fullScreenCB->setObjectName(QStringLiteral("FullScreenCB"));
    for (QCheckBox* c : {m_stayOnTopCB, m_fullScreenCB}) {
        c->setTristate(true);
        c->setToolTip(QStringLiteral("Серая отметка: как настроено на рабочей станции"));
    }

    // Four columns: column 0 is a narrow indent, so the sub-options start in column 1; column 3
    // holds the save buttons.
    auto* grid = new QGridLayout(box);
    int row = 0;
    grid->addWidget(m_stopRegCB, row++, 0, 1, 4);
    grid->addWidget(m_strictCB, row, 0, 1, 3);
    grid->addWidget(saveStrict, row++, 3);
    grid->addWidget(laterLabel, row++, 0, 1, 4);
    grid->addWidget(m_noLaterCB, row, 0, 1, 3);
    grid->addWidget(saveLater, row++, 3);
    grid->addWidget(m_noRB, row++, 1, 1, 3);
    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(m_neBoleeRB);
    limitRow->addWidget(m_laterSE);
    limitRow->addWidget(m_razLabel);
    limitRow->addStretch();
    grid->addLayout(limitRow, row++, 1, 1, 3);
    grid->addWidget(showLabel, row, 0, 1, 3);
    grid->addWidget(saveShow, row++, 3);
    grid->addWidget(m_showResCB, row++, 1, 1, 3);
    grid->addWidget(m_showMarkCB, row++, 1, 1, 3);
    grid->addWidget(m_showCurResCB, row++, 1, 1, 3);
    grid->addWidget(m_stayOnTopCB, row++, 0, 1, 4);
    grid->addWidget(m_fullScreenCB, row++, 0, 1, 4);
    grid->setColumnMinimumWidth(0, dpiScaled(16));
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(row, 1);

    m_startBtn = new QPushButton(QStringLiteral("Начать тест"), page);
    m_startBtn->setObjectName(QStringLiteral("StartBtn"));
    m_startBtn->setDefault(true);
    m_startBtn->setMinimumHeight(dpiScaled(32));

    auto* left = new QVBoxLayout;
    left->addWidget(listLabel);
    left->addWidget(m_wsListLB, 1);
    left->addWidget(explain);
    auto* right = new QVBoxLayout;
    right->addWidget(box, 1);
    right->addWidget(m_startBtn);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addLayout(right);

    // The handlers below write straight into the run's Restrictions; refreshRestrictions blocks
    // these signals when it redraws, so a redraw never writes back.
    Restrictions& r = m_run.restrictions();
    connect(m_stopRegCB, &QCheckBox::toggled, this, [&r](bool on) { r.stopRegistration = on; });
    connect(m_strictCB, &QCheckBox::toggled, this, [&r](bool on) { r.strict = on; });
    connect(m_noLaterCB, &QCheckBox::toggled, this, [this, &r](bool on) {
        r.limitLater = on;
        refreshRestrictions();
    });
    // Only the first radio button is wired: choosing "не более" unticks it, and that toggle sets
    // forbidLater to false.
    connect(m_noRB, &QRadioButton::toggled, this, [this, &r](bool on) {
        r.forbidLater = on;
        refreshRestrictions();
    });
    connect(m_laterSE, &QSpinBox::valueChanged, this, [&r](int v) { r.laterCount = v; });
    connect(m_showResCB, &QCheckBox::toggled, this, [&r](bool on) { r.showResult = on; });
    connect(m_showMarkCB, &QCheckBox::toggled, this, [&r](bool on) { r.showMark = on; });
    connect(m_showCurResCB, &QCheckBox::toggled, this, [&r](bool on) { r.showCurrent = on; });
    // A greyed box, once clicked, is ticked or unticked for good.
    connect(m_stayOnTopCB, &QCheckBox::clicked, this, [this, &r] {
        // The handler ignores Qt's own tristate cycle and redraws the box from the restriction, so
        // the shown state is always the stored one.
        Restrictions::click(r.stayOnTop);
        refreshRestrictions();
    });
    connect(m_fullScreenCB, &QCheckBox::clicked, this, [this, &r] {
        Restrictions::click(r.fullScreen);
        refreshRestrictions();
    });
    for (auto [b, which] : {std::pair{saveStrict, SavedRestriction::Strict},
                            std::pair{saveLater, SavedRestriction::LaterLimit},
                            std::pair{saveShow, SavedRestriction::LaterLimit}})
        connect(b, &QToolButton::clicked, this, [this, which] {
            // Saving goes through the host; a host without the function makes these buttons do
            // nothing.
            if (m_host.saveRestrictions) m_host.saveRestrictions(m_run.restrictions(), which);
        });
    connect(m_startBtn, &QPushButton::clicked, this, &TRunForm::startTest);
    return page;
}

QWidget* TRunForm::buildBottomBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("BottomBar"));
    auto* onTop = new QToolButton(bar);
    onTop->setObjectName(QStringLiteral("StayOnTopSB"));
    onTop->setIcon(runGlyph(RunGlyph::StayOnTop));
    onTop->setCheckable(true);
    onTop->setToolTip(QStringLiteral("Поверх всех окон"));
    m_stayOnTopButtons.push_back(onTop);
    auto* archive = new QToolButton(bar);
    archive->setObjectName(QStringLiteral("FullArchiveSB"));
    archive->setIcon(runGlyph(RunGlyph::FullArchive));
    archive->setCheckable(true);
    m_fullArchiveButtons.push_back(archive);
    m_closeBtn = new QPushButton(runGlyph(RunGlyph::Close), QStringLiteral("Закрыть"), bar);
    m_closeBtn->setObjectName(QStringLiteral("CloseBtn"));
    // Not auto-default, so the Close button never becomes the default button that Enter presses.
    m_closeBtn->setAutoDefault(false);
    // The status line: a short note of what the last action did.
    m_statusLabel = new QLabel(bar);
    m_statusLabel->setObjectName(QStringLiteral("StatusLabel"));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(onTop);
    layout->addWidget(archive);
    layout->addWidget(m_statusLabel, 1);
    layout->addWidget(m_closeBtn);
    connect(onTop, &QToolButton::toggled, this, &TRunForm::setStayOnTopState);
    connect(archive, &QToolButton::toggled, this, &TRunForm::setFullArchive);
    connect(m_closeBtn, &QPushButton::clicked, this, &TRunForm::reject);
    return bar;
}

void TRunForm::showNote(const QString& note) {
    m_statusLabel->setText(note);
}

void TRunForm::bindKeys() {
    auto key = [this](const QKeySequence& seq, auto&& slot) {
        auto* s = new QShortcut(seq, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    // Each key acts on the report of the page shown, as its button would.
    auto onPage = [this](int which) {
        // Indices match refreshButtons: 0 copy, 1 save, 2 print, 3 spreadsheet. On the
        // registration page a key does nothing.
        const auto& buttons = resultsShown() ? m_resultButtons : m_analysisButtons;
        const QWidget* page = m_pageControl->currentWidget();
        if (page != m_resultSheet && page != m_analysisSheet) return;
        QPushButton* b = buttons[static_cast<std::size_t>(which)];
        // Only an enabled button is clicked, so a key obeys the same enabling rules as its button.
        if (b->isEnabled()) b->click();
    };
    key(QKeySequence(Qt::Key_F4), [onPage] { onPage(3); });
    key(QKeySequence(Qt::CTRL | Qt::Key_S), [onPage] { onPage(1); });
    key(QKeySequence(Qt::CTRL | Qt::Key_P), [onPage] { onPage(2); });
    // Ctrl+C copies the results report on the results page; on the analysis
    // page it stays with the text area.
    auto* copy = new QShortcut(QKeySequence::Copy, m_resultSheet);
    // Active only while the focus is inside the results page, so Ctrl+C elsewhere keeps its usual
    // meaning.
    copy->setContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QShortcut::activated, this, [onPage] { onPage(0); });
    key(QKeySequence(Qt::Key_F2), [this] {
        if (m_pageControl->currentWidget() == m_analysisSheet) m_detailsCB->toggle();
    });
    key(QKeySequence(Qt::Key_F3), [this] {
        if (m_pageControl->currentWidget() == m_analysisSheet && m_showPicBtn->isVisible())
            showPicture();
    });
    key(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_P), [this] {
        if (m_host.toggleTcpLog) m_host.toggleTcpLog();
    });
}

// ---- the engine, the poll and its thread ----

void TRunForm::withEngine(std::function<Then()> action) {
    // While a poll runs or another action holds the engine, the action is queued. It is run later
    // from pollFinished, or after the current action ends.
    if (m_poller->busy() || m_engineBusy) {
        m_pending.push_back(std::move(action));
        return;
    }
    Then then;
    m_engineBusy = true;
    try {
        // An exception is swallowed here, so the busy flag below is always cleared.
        then = action();
    } catch (...) {
        // A failed step shows its own box where it fails; the window goes on.
    }
    // Cleared before the follow-up and the queue, so queued actions can take the engine in turn.
    m_engineBusy = false;
    // What comes next (a dialog) runs from the event loop, so that the
    // polls go on while it is open.
    if (then) QTimer::singleShot(0, this, std::move(then));
    // The queue is moved out before replaying, because a replayed action may queue again while a
    // poll starts.
    if (!m_pending.empty() && !m_poller->busy() && !m_wantClose) {
        auto pending = std::move(m_pending);
        m_pending.clear();
        for (auto& a : pending) withEngine(std::move(a));
    }
}

void TRunForm::tick() {
    // After a close has begun, no new poll starts, and the timer is left stopped.
    if (m_closing || m_wantClose) return;
    // An action of the window holds the engine (a box is open): next time.
    if (m_engineBusy) {
        // The timer restarts rather than polling, so the poll is retried after another kPollMs.
        m_timer.start();
        return;
    }
    m_poller->start();
}

void TRunForm::pollNow() {
    // A synchronous poll: it blocks until the poller is idle, so the caller sees the run state
    // that poll brought.
    if (m_closing || m_engineBusy) return;
    m_timer.stop();
    m_poller->start();
    m_poller->waitIdle();
}

bool TRunForm::polling() const {
    return m_poller->busy();
}

void TRunForm::pollFinished() {
    // After the close, what a late poll brings is not drawn.
    if (m_closing) return;
    refreshAll();
    // While a close is pending, the timer stays stopped and the queue stays put; reject decides
    // what happens next.
    if (m_wantClose) return;
    m_timer.start();
    if (m_moveWaiting) {
        m_moveWaiting = false;
        // A chart move that arrived during the poll is replayed now with its last stored
        // coordinates.
        chartMoved(m_moveX, m_moveY);
    }
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto& a : pending) withEngine(std::move(a));
}

void TRunForm::refreshAll() {
    const QString problem = toQt(m_run.storageProblem());
    // The label is touched only when the problem text changes, and it hides when the text is
    // empty.
    if (m_storageLbl->text() != problem) {
        m_storageLbl->setText(problem);
        m_storageLbl->setAccessibleName(problem);
        m_storageLbl->setVisible(!problem.isEmpty());
    }
    refreshRegistrations();
    if (m_run.started()) {
        refreshResults();
        refreshAnalysis();
    }
    refreshButtons();
}

void TRunForm::refreshRegistrations() {
    const auto& entries = m_run.registrations();
    // The list is rebuilt only when a line differs, so an unchanged list is not cleared and
    // refilled on every poll.
    bool same = m_wsListLB->count() == static_cast<int>(entries.size());
    for (int i = 0; same && i < m_wsListLB->count(); ++i)
        same = m_wsListLB->item(i)->text() == toQt(entries[static_cast<std::size_t>(i)]);
    if (same) return;
    QStringList lines;
    for (const std::string& e : entries) lines << toQt(e);
    m_wsListLB->clear();
    m_wsListLB->addItems(lines);
}

void TRunForm::refreshRestrictions() {
    const Restrictions& r = m_run.restrictions();
    const std::vector<QWidget*> all{m_stopRegCB,    m_strictCB,    m_noLaterCB,   m_noRB,
                                    m_neBoleeRB,    m_laterSE,     m_showResCB,   m_showMarkCB,
                                    m_showCurResCB, m_stayOnTopCB, m_fullScreenCB};
    // Every control's signals are blocked until the function returns, so setting the controls
    // neither writes back into Restrictions nor re-enters this function.
    std::vector<std::unique_ptr<QSignalBlocker>> blocks;
    for (QWidget* w : all) blocks.push_back(std::make_unique<QSignalBlocker>(w));
    m_stopRegCB->setChecked(r.stopRegistration);
    m_strictCB->setChecked(r.strict);
    m_noLaterCB->setChecked(r.limitLater);
    m_noRB->setChecked(r.forbidLater);
    m_neBoleeRB->setChecked(!r.forbidLater);
    // The value is kept inside the spin box range: a stored 0 shows as 1, and because signals are
    // blocked, laterCount stays 0.
    m_laterSE->setValue(std::clamp(r.laterCount, 1, 254));
    // The choices show only with the box ticked; the count only with "не более".
    for (QWidget* w : std::initializer_list<QWidget*>{m_noRB, m_neBoleeRB, m_laterSE, m_razLabel})
        w->setVisible(r.limitLater);
    // With forbidLater set, the count is visible but disabled.
    m_laterSE->setEnabled(!r.forbidLater);
    m_showResCB->setChecked(r.showResult);
    m_showMarkCB->setChecked(r.showMark);
    m_showCurResCB->setChecked(r.showCurrent);
    m_stayOnTopCB->setCheckState(checkState(r.stayOnTop));
    m_fullScreenCB->setCheckState(checkState(r.fullScreen));
}

void TRunForm::refreshButtons() {
    // The monitor decides which report actions are possible; before the start, all four are off
    // whatever it says.
    const PageButtons& b = m_run.monitor()->buttons();
    const bool started = m_run.started();
    for (auto* list : {&m_resultButtons, &m_analysisButtons}) {
        (*list)[0]->setEnabled(started && b.copy);
        (*list)[1]->setEnabled(started && b.save);
        (*list)[2]->setEnabled(started && b.print);
        (*list)[3]->setEnabled(started && b.spreadsheet);
    }
    m_closeBtn->setEnabled(b.close);
    // Once the run has started, Start stays disabled, so a second start is refused here as well as
    // inside the action.
    m_startBtn->setEnabled(!m_run.started());
}

// ---- registration page ----

void TRunForm::startTest() {
    withEngine([this]() -> Then {
        // Checked again inside the action because the action may be run late from the queue, after
        // another start.
        if (m_run.started()) return {};
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_run.startTest(m_host.buildPool);
        QGuiApplication::restoreOverrideCursor();
        m_pageControl->setTabVisible(m_pageControl->indexOf(m_resultSheet), true);
        m_pageControl->setCurrentWidget(m_resultSheet);
        // The results tab is made current before the registration tab is hidden, so the switch
        // lands on results.
        m_pageControl->setTabVisible(m_pageControl->indexOf(m_regSheet), false);
        refreshAll();
        return {};
    });
}

// ---- the common bar ----

void TRunForm::setStayOnTopState(bool on) {
    for (QToolButton* b : m_stayOnTopButtons) {
        // Every stay-on-top button shows the same state; blocking avoids this slot running again
        // for each button.
        const QSignalBlocker block(b);
        b->setChecked(on);
    }
    setStayOnTop(this, on);
}

void TRunForm::setFullArchive(bool on) {
    for (QToolButton* b : m_fullArchiveButtons) {
        const QSignalBlocker block(b);
        b->setChecked(on);
        b->setToolTip(toQt(fullArchiveHint(on)));
    }
    // In memory, like the archive window's settings page.
    if (m_host.settings) m_host.settings->fullArchive = on;
    withEngine([this, on]() -> Then {
        m_run.setFullArchive(on);
        return {};
    });
}

void TRunForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    updateViewports();
}

void TRunForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    updateViewports();
}

bool TRunForm::eventFilter(QObject* watched, QEvent* event) {
    // A viewport can change size without the dialog resizing, for example when a scroll bar
    // appears, so its resize is caught here too.
    if (event->type() == QEvent::Resize &&
        (watched == m_chartBox->viewport() || watched == m_grid->viewport()))
        updateViewports();
    return QDialog::eventFilter(watched, event);
}

void TRunForm::updateViewports() {
    // Nothing to measure until the chart box exists.
    if (!m_chartBox) return;
    withEngine([this]() -> Then {
        const double scale = dpiFactor();
        ResultGrid& grid = m_run.monitor()->grid();
        // The engine works in unscaled pixels: a 400 px viewport at a factor of 1.5 gives 266
        // after truncation.
        grid.setViewport(static_cast<int>(m_grid->viewport()->height() / scale),
                         static_cast<int>(m_grid->verticalHeader()->defaultSectionSize() / scale));
        m_run.monitor()->view().setBox(static_cast<int>(m_chartBox->viewport()->width() / scale));
        if (m_run.started()) {
            refreshResults();
            refreshAnalysisView();
        }
        return {};
    });
}

// ---- closing ----

void TRunForm::reject() {
    // Ignored while the engine is held or a close is already under way; the same guard covers
    // Escape.
    if (m_closing || m_engineBusy || m_wantClose) return;
    // A disabled Close button means the monitor does not allow closing now.
    if (!m_closeBtn->isEnabled()) return;
    m_wantClose = true;
    m_timer.stop();
    // Waits for any running poll, so close() never runs alongside a poll.
    m_poller->waitIdle();
    // Held as busy so that actions arriving during close(), which may show a box, are queued.
    m_engineBusy = true;
    const bool closed = m_run.close();
    m_engineBusy = false;
    m_wantClose = false;
    if (!closed) {
        m_timer.start();
        // An empty action is enough to replay the actions queued while close() was deciding.
        withEngine([]() -> Then { return {}; });
        return;
    }
    // From here on, late polls are not drawn and queued actions are dropped.
    m_closing = true;
    m_pending.clear();
    // The stay-on-top state goes back to the catalog window.
    if (m_host.settings)
        m_host.settings->stayOnTop =
            !m_stayOnTopButtons.empty() && m_stayOnTopButtons[0]->isChecked();
    QDialog::reject();
}

void TRunForm::endSession() {
    if (m_closing) return;
    m_wantClose = true;
    m_timer.stop();
    m_poller->waitIdle();
    // The forced close: its result is not checked, and the window closes regardless.
    m_run.close(true);
    m_closing = true;
    m_pending.clear();
    QDialog::reject();
}

}  // namespace quizora::srv
