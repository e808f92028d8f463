#pragma once
// TArchiveForm, "Результаты прошлых тестов": the results database or an
// archive file read whole, searched by participant, test and dates, the
// hits copied, saved, printed and exported, the web-page report of a run
// opened, the database moved into an archive file ("В архив"), and the
// archive settings. The rules are the archive engine's (ArchiveWindow);
// large files load on a thread of their own (ArchiveLoader).

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "archive/archive_view.h"
#include "messages.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace quizora {
class TextViewer;
struct PrintJob;
}  // namespace quizora

namespace quizora::srv {

class ArchiveLoader;
class FileDialogs;
class HitGridView;
class ServerSettings;
class TLoadForm;
struct LoadedArchive;

class TArchiveForm : public QDialog {
    Q_OBJECT
public:
    TArchiveForm(ServerSettings& settings, Messages& messages, FileDialogs& files,
                 QWidget* parent = nullptr);
    ~TArchiveForm() override;

    // A run has been stored: the next showing reads the database again.
    void runStored();
    // Shows the window modally; the database loads meanwhile when it has to.
    int showArchive();

    ArchiveWindow& engine() { return m_engine; }
    bool loading() const;
    // Runs the window's events until the load in flight has finished.
    void waitLoaded();
    TLoadForm* loadForm() const { return m_loadForm; }

    // "Найти!".
    void find();

    // Seams for tests: the desktop's browser for a web-page report, and the
    // print preview (default: PrintPreview, modal).
    std::function<bool(const std::string& path)> openReport;
    std::function<void(const PrintJob&)> preview;

    // The printed pages of the hits.
    PrintJob printJob() const;

signals:
    // A file has been loaded (or failed to load) and is shown.
    void loaded(bool ok);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The name save dialogs propose: the test chosen, else the name looked
    // for, else a general one.
    std::string searchFileTitle() const;
    QWidget* buildSearchPage();
    QWidget* buildViewPage();
    QWidget* buildSettingsPage();
    void startLoad(const std::string& path, bool chosen);
    void takeLoaded(LoadedArchive loaded, bool chosen);
    void refreshFile();
    void refreshHits();
    void refreshSettings();
    void pageChanged();

    void copyHits();
    void saveHits();
    void exportHits();
    void printHits();
    void moveToArchive();
    void chooseFile();
    void openWebReport(const std::optional<std::string>& report);

    ServerSettings& m_settings;
    Messages& m_messages;
    FileDialogs& m_files;
    ArchiveWindow m_engine;
    ArchiveSettingsPage m_settingsPage;
    std::unique_ptr<ArchiveLoader> m_loader;
    TLoadForm* m_loadForm = nullptr;
    std::string m_xlsFolder;  // of the last export; empty: the documents folder

    QTabWidget* m_pages = nullptr;
    QWidget* m_searchSheet = nullptr;
    QWidget* m_viewSheet = nullptr;
    QWidget* m_settingsSheet = nullptr;

    QLineEdit* m_nameEdit = nullptr;
    QCheckBox* m_strictCB = nullptr;
    QComboBox* m_testCB = nullptr;
    QComboBox* m_fromCB = nullptr;
    QComboBox* m_toCB = nullptr;
    QPushButton* m_findBtn = nullptr;
    HitGridView* m_grid = nullptr;

    QLineEdit* m_fileEdit = nullptr;
    QToolButton* m_fileBtn = nullptr;
    QPushButton* m_arcBtn = nullptr;
    TextViewer* m_view = nullptr;

    QCheckBox* m_fullArchiveCB = nullptr;
    QLabel* m_archiveDirLabel = nullptr;
    QLineEdit* m_archiveDirEdit = nullptr;
    QToolButton* m_archiveDirBtn = nullptr;
    QCheckBox* m_xlsArchiveCB = nullptr;
    QLabel* m_xlsDirLabel = nullptr;
    QLineEdit* m_xlsDirEdit = nullptr;
    QToolButton* m_xlsDirBtn = nullptr;

    QLabel* m_countLabel = nullptr;
    QPushButton* m_copyBtn = nullptr;
    QPushButton* m_saveBtn = nullptr;
    QPushButton* m_excelBtn = nullptr;
    QPushButton* m_printBtn = nullptr;
};

}  // namespace quizora::srv
