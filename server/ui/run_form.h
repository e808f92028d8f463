#pragma once
// TRunForm, the session window of a network run, shown modally from the
// catalog window: the registration page with the run's restrictions, the
// results page with its grid and the analysis page with its chart; copy,
// save, print and spreadsheet export of the session reports; closing with
// storing and cleaning. The run itself is the session engine's
// (RunSession); the window binds to it and draws it.
//
// The 2000 ms poll runs on a thread of its own (RunPoller): while it runs
// the window draws from copies it took after the last poll and keeps every
// click that needs the engine until the poll is over.

#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messages.h"
#include "selection/run_question_list.h"
#include "session/run_session.h"
#include "settings/server_settings.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QWidget;

namespace quizora {
class TextViewer;
struct PrintJob;
}  // namespace quizora

namespace quizora::srv {

class AnalysisChart;
class Console;
class FileDialogs;
class ResultGridView;
class RunPoller;
class ServerSettings;
class TLogForm;
struct MediaRequest;
struct PreparedLog;

// What the session window needs of the catalog window.
struct RunFormHost {
    // "Начать тест": the run's questions as the selection gives them.
    std::function<RunQuestionList()> buildPool;
    // "Сохранить ограничения": the value in force of the restriction next
    // to the button pressed becomes the stored one.
    std::function<bool(const Restrictions&, SavedRestriction)> saveRestrictions;
    // FullArchive, LogSort, ShowQuestCounter and the stay-on-top state;
    // may be null (then nothing is remembered).
    ServerSettings* settings = nullptr;
    // Ctrl+Alt+Shift+P: the TCP exchange log window.
    std::function<void()> toggleTcpLog;
    // Where the save dialogs start the first time.
    std::string saveFolder;
};

// The host of a run started from the catalog window's controller.
RunFormHost runFormHost(Console& console);

class TRunForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPollMs = 2000;

    TRunForm(RunSession& run, RunFormHost host, Messages& messages, FileDialogs& files,
             QWidget* parent = nullptr);
    ~TRunForm() override;

    RunSession& run() { return m_run; }
    // One poll now, waited for (the window's events run meanwhile).
    void pollNow();
    // True while a poll runs on the poller's thread.
    bool polling() const;
    // The answer-log window while it is open; null otherwise.
    TLogForm* logForm() const { return m_logForm; }

    // Closing: the question, then storing and cleaning. Also the close box,
    // "Закрыть" and Escape.
    void reject() override;

    // Seams for tests: the print preview and the desktop's clipboard are
    // reached through these. `preview` gets the job and shows it (default:
    // PrintPreview, modal).
    std::function<void(const PrintJob&)> preview;
    // "Добавить время…" asks how many minutes (1..600) with this; nothing
    // when the teacher cancels. Default: an input box over the window.
    std::function<std::optional<int>(const QString& prompt)> askMinutes;

signals:
    // The answer-log window has been opened (tests act on it from here).
    void logFormShown(TLogForm* form);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The grid's and the chart box's own resizes (a page shown the first
    // time, a scroll bar coming or going).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A note in the status line of the bottom bar.
    void showNote(const QString& note);
    using Then = std::function<void()>;

    QWidget* buildRegistrationPage();
    QWidget* buildResultsPage();
    QWidget* buildAnalysisPage();
    QWidget* buildBottomBar();
    // The four report buttons of a page: copy, save, print, spreadsheet.
    static std::vector<QPushButton*> reportButtons(QWidget* page, const char* prefix,
                                                   QHBoxLayout* row);
    void bindKeys();
    // The grid's and the chart box's sizes, for the engine's width rules.
    void updateViewports();

    // The engine is touched only here: at once when no poll runs, else
    // right after it. The action may hand back what to do next outside
    // (a dialog that must not hold the polls up).
    void withEngine(std::function<Then()> action);
    void tick();
    void pollFinished();

    // Draws the engine's state (the engine must be at rest).
    void refreshAll();
    void refreshRegistrations();
    void refreshResults();
    void refreshAnalysis();
    void refreshAnalysisView();
    void refreshButtons();
    void refreshRestrictions();

    void startTest();
    void headingClicked(int column);
    void openLog(int row);
    void chartMoved(int x, int y);
    void chartClicked(int x, int y);
    void setDetails(bool on);
    void showPicture();
    void setFullArchive(bool on);
    void setStayOnTopState(bool on);
    void endSession();
    void showLog(const PreparedLog& log);
    void showMedia(const MediaRequest& request);

    bool resultsShown() const;
    void copyReport();
    void saveReport();
    void printReport();
    void exportWorkbook();
    // "Добавить время…": for the selected pupil, or with `all` (or without a
    // selection) for everybody.
    void addTime(bool all);
    std::vector<std::string> analysisReport() const;

    RunSession& m_run;
    RunFormHost m_host;
    Messages& m_messages;
    FileDialogs& m_files;
    QTimer m_timer;
    std::unique_ptr<RunPoller> m_poller;
    bool m_engineBusy = false;
    bool m_closing = false;
    bool m_wantClose = false;
    std::vector<std::function<Then()>> m_pending;
    bool m_moveWaiting = false;
    int m_moveX = 0;
    int m_moveY = 0;
    TLogForm* m_logForm = nullptr;
    std::string m_saveFolder;
    std::string m_xlsFolder;

    QTabWidget* m_pageControl = nullptr;
    QWidget* m_regSheet = nullptr;
    QWidget* m_resultSheet = nullptr;
    QWidget* m_analysisSheet = nullptr;

    QListWidget* m_wsListLB = nullptr;
    QPushButton* m_startBtn = nullptr;
    QCheckBox* m_stopRegCB = nullptr;
    QCheckBox* m_strictCB = nullptr;
    QCheckBox* m_noLaterCB = nullptr;
    QRadioButton* m_noRB = nullptr;
    QRadioButton* m_neBoleeRB = nullptr;
    QSpinBox* m_laterSE = nullptr;
    QLabel* m_razLabel = nullptr;
    QCheckBox* m_showResCB = nullptr;
    QCheckBox* m_showMarkCB = nullptr;
    QCheckBox* m_showCurResCB = nullptr;
    QCheckBox* m_stayOnTopCB = nullptr;
    QCheckBox* m_fullScreenCB = nullptr;

    ResultGridView* m_grid = nullptr;
    QCheckBox* m_showQuestCounterCB = nullptr;
    std::vector<QPushButton*> m_resultButtons;  // copy, save, print, spreadsheet
    QPushButton* m_addTimeBtn = nullptr;

    QScrollArea* m_chartBox = nullptr;
    AnalysisChart* m_chart = nullptr;
    QWidget* m_picStrip = nullptr;
    QToolButton* m_showPicBtn = nullptr;
    QCheckBox* m_detailsCB = nullptr;
    TextViewer* m_analysisMemo = nullptr;
    std::vector<QPushButton*> m_analysisButtons;

    std::vector<QToolButton*> m_stayOnTopButtons;
    std::vector<QToolButton*> m_fullArchiveButtons;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_closeBtn = nullptr;
    QLabel* m_storageLbl = nullptr;
};

}  // namespace quizora::srv
