#pragma once
// TMainForm, the catalog window and the server's main window: tests roots,
// the test list, the question list with its tools, the exchange panel, the
// question selection and run panel, and the hidden session panel. It binds
// every control to the main-window controller (Console) and its engines,
// forwards clicks and keys, and redraws from them; it holds no rules.

#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "console/console.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace quizora {
class Messages;
class Pacer;
class RandomSource;
class TLogTCPForm;
}  // namespace quizora

namespace quizora::srv {

class FileDialogs;
class QuestionListView;
class ServerDialogs;

struct MainFormOptions {
    ProgramFolders folders;
    // Locks and shared texts of the server copies.
    std::string runtimeDir;
    // Null: the program's own (Qt boxes and dialogs, the clock, real chance).
    Messages* messages = nullptr;
    FileDialogs* files = nullptr;
    RandomSource* random = nullptr;
    Pacer* pacer = nullptr;
    ListenerOptions listener;
    std::function<std::string()> startClock;
    // Closing the window for real ends Qt's event loop (the program); tests
    // keep theirs.
    bool quitOnClose = true;
    // The program's version for About.
    std::string version;
};

class TMainForm : public QWidget {
    Q_OBJECT
public:
    // The designed smallest size.
    static constexpr int kMinWidth = 715;
    static constexpr int kMinHeight = 634;
    // TestsCB shows this many rows when dropped down.
    static constexpr int kTestRows = 18;

    explicit TMainForm(MainFormOptions options, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Start-up in the controller's order, then the controls are filled.
    // False: the program ends without a window (the box was shown).
    bool start();
    // The window closes for real: listener, copy list, settings.
    bool ended() const { return m_ended; }
    // The desktop session ends: the window does what closing does, at once.
    void desktopEnding();

    Console& console() { return *m_console; }
    ServerDialogs& dialogs() { return *m_dialogs; }
    TLogTCPForm& logForm() { return *m_log; }
    QuestionListView* questionList() const { return m_questLB; }

signals:
    void programEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Building (main_form.cpp).
    void buildTop(QVBoxLayout* body);
    void buildMiddle(QVBoxLayout* body);
    void buildExchange(QVBoxLayout* body);
    void buildRun(QVBoxLayout* body);
    void buildSessionPanel(QVBoxLayout* body);
    void connectControls();
    QToolButton* toolButton(const char* name, int glyph, const QString& hint);

    // Redrawing from the engines (main_form_refresh.cpp).
    void refreshAll();
    void refreshRoots();
    void refreshTests();
    void refreshQuestions();
    void refreshButtons();
    void refreshPanel();
    void refreshExchange();
    void refreshSessionPanel();
    void refreshBanner();

    // What the controls do (main_form_actions.cpp).
    void chooseRoot(int index);
    void chooseRootFolder();
    void openTest(int index);
    void pressRow(int row, KeyMods mods);
    void arrowReleased(bool up, bool shift);
    void addQuestion();
    void editQuestion(KeyMods mods);
    void deleteQuestions();
    void moveUp();
    void moveDown();
    void newTest();
    void listQuestions();
    void exportWebPage();
    void exportTest();
    void importQuestions();
    void chooseExchangeFolder();
    void tcpClicked(bool on);
    void portEntered();
    void multiTestClicked(bool on);
    void startNetworkTest();
    void setStayOnTop(bool on);
    void toggleSessionPanel();
    void toggleLogWindow();
    bool handleKey(QKeyEvent* event);
    bool inNumberField() const;
    void finishClosing();
    // Runs an operation that may show boxes and dialogs; afterwards every
    // control is redrawn.
    void operation(const std::function<void()>& body);
    // A note in the status line; an empty one leaves the line as it is.
    void showNote(const QString& note);

    MainFormOptions m_options;
    std::unique_ptr<Messages> m_ownMessages;
    std::unique_ptr<FileDialogs> m_ownFiles;
    std::unique_ptr<RandomSource> m_ownRandom;
    std::unique_ptr<Pacer> m_ownPacer;
    std::unique_ptr<ServerDialogs> m_dialogs;
    std::unique_ptr<TLogTCPForm> m_log;
    std::unique_ptr<Console> m_console;

    bool m_started = false;
    bool m_ended = false;
    bool m_refreshing = false;
    QTimer m_closeTimer;
    std::string m_lastFolder;  // where file dialogs start
    QStringList m_shownTests;
    QStringList m_shownRoots;

    QPixmap m_banner;
    QLabel* m_bannerImage;
    QComboBox* m_testDirCB;
    QToolButton* m_dirBtn;
    QComboBox* m_testsCB;
    QPushButton* m_newTestBtn;
    QToolButton* m_stayOnTopBtn;
    QToolButton* m_helpBtn;
    QToolButton* m_aboutBtn;

    QuestionListView* m_questLB;
    QToolButton* m_addBtn;
    QToolButton* m_editBtn;
    QToolButton* m_delBtn;
    QToolButton* m_upBtn;
    QToolButton* m_downBtn;
    QToolButton* m_listBtn;
    QToolButton* m_webExportBtn;
    QToolButton* m_exportBtn;
    QToolButton* m_importBtn;

    QLineEdit* m_netDirEdit;
    QToolButton* m_netDirBtn;
    QCheckBox* m_directNetCB;
    QLineEdit* m_portEdit;

    QCheckBox* m_multiTestCB;
    QPushButton* m_multiSetBtn;
    QPushButton* m_variantsBtn;
    QSpinBox* m_qActualSE;
    QLabel* m_qTotalLabel;
    QGroupBox* m_selectGB;
    QRadioButton* m_randomRB;
    QRadioButton* m_succRB;
    QSpinBox* m_fromSE;
    QSpinBox* m_toSE;
    QCheckBox* m_diffVarCB;
    QSpinBox* m_timeSE;
    QToolButton* m_saveTimeBtn;
    // The status line: a short note of what a button did, gone after a while.
    QLabel* m_statusLabel;
    QTimer m_noteTimer;
    static constexpr int kNoteMs = 8000;
    QLabel* m_marksLabel;
    QToolButton* m_scaleBtn;
    QPushButton* m_netTestBtn;
    QToolButton* m_arcBtn;

    QWidget* m_localPanel;
    QSpinBox* m_sessionNoEdit;
    QCheckBox* m_incSessionNoCB;
    QCheckBox* m_noDeleteCB;
};

}  // namespace quizora::srv
