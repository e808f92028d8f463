#pragma once
// The modal windows of the catalog window, each shown over it: the question
// editor, the new-test dialog, the marks scale, the multi-test, the HTML
// export settings, the batch export, the variants generator, the question
// listing, help and About, and the session window of a network run. The
// controller reaches the first three through its interfaces; the catalog
// window calls the rest. Each window is made once and kept, as the
// controller expects of the editor and the multi-test window. While one is
// open a window that stays on top steps down.

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "catalog/catalog.h"
#include "console/console.h"
#include "messages.h"

class QWidget;

namespace quizora {
class MarksScale;
}

namespace quizora::srv {

class FileDialogs;
class TQEditForm;
class TNewTestForm;
class TScaleForm;
class TMultiForm;
class THtmlPathsForm;
class TBatchForm;
class TVariantsForm;
class THelpForm;
class TArchiveForm;
class RunSession;

class ServerDialogs : public QObject,
                      public QuestionEditor,
                      public NewTestDialog,
                      public ConsoleWindows {
    Q_OBJECT
public:
    ServerDialogs(Messages& messages, FileDialogs& files, QObject* parent = nullptr);
    ~ServerDialogs() override;

    // The window the dialogs are shown over; made before the first one.
    void setOwner(QWidget* owner) { m_owner = owner; }
    // The program's version for About ("" when it carries none).
    void setVersion(std::string version) { m_version = std::move(version); }
    QWidget* owner() const { return m_owner; }
    Messages& messages() { return m_messages; }
    FileDialogs& files() { return m_files; }

    // QuestionEditor: the editor, modal.
    std::optional<TQuest> edit(const TQuest& quest, const std::string& testDir) override;
    // NewTestDialog: "Создание нового теста".
    bool show(NewTestFields& fields) override;
    // ConsoleWindows: "Настройка мультитеста", modal, until it is hidden.
    void showMultiTest(MultiTest& multiTest) override;

    // TScaleForm on the scale; true after OK.
    bool editScale(MarksScale& scale);
    // "Настройка экспорта тестов в формате HTML".
    void editHtmlPaths(WebExportPaths& paths);
    // Ctrl+Alt+Shift+E: the batch window offers every test of the root.
    int batchExport(Console& console);
    // "Генератор вариантов в формате HTML".
    void generateVariants(Console& console);
    // The question listing ("Вопросы и ответы") in the answer-log view.
    void showListing(const QuestionListing& listing, const std::string& saveFolder);
    // Help at one of its pages ("catalog", "editor", "network", "results").
    void showHelp(const QString& page);
    void showAbout();
    // "Результаты прошлых тестов": the results archive window, modal.
    void showArchive(ServerSettings& settings);
    // The session window of a run, modal, until the run is closed;
    // `toggleTcpLog` is its Ctrl+Alt+Shift+P.
    void runSession(RunSession& run, Console& console, std::function<void()> toggleTcpLog);

    // The windows once made (for tests and screenshots); null before.
    TQEditForm* editForm() const;
    TMultiForm* multiForm() const;
    TNewTestForm* newTestForm() const;

    // Made on first use.
    TQEditForm& editorWindow();
    TMultiForm& multiWindow();

signals:
    // A dialog has just been shown (tests act on it from here).
    void dialogShown(QWidget* dialog);

private:
    // Runs the dialog modally with the stay-on-top windows stepped down.
    int execModal(QWidget* dialog, const std::function<int()>& exec);

    Messages& m_messages;
    FileDialogs& m_files;
    QPointer<QWidget> m_owner;
    // Children of the owner, deleted with this object.
    QPointer<TQEditForm> m_edit;
    QPointer<TNewTestForm> m_newTest;
    QPointer<TMultiForm> m_multi;
    QPointer<THelpForm> m_help;
    // Kept, so that a loaded archive is not read again until a run is stored.
    QPointer<TArchiveForm> m_archive;
    std::string m_version;
    std::string m_variantsFolder;
    std::string m_batchFolder;
};

}  // namespace quizora::srv
