#pragma once
// The archive window "Результаты прошлых тестов" without the screen: the
// loaded file, the search page with its grid, the results text for copy,
// save and print, "В архив", the web-page reports and the settings page.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_search.h"
#include "messages.h"

namespace quizora::srv {

class ServerSettings;

// Where "В архив" puts the database: the folder chosen in the save dialog
// and the file name as typed there.
struct ArchiveTarget {
    std::string folder;
    std::string name;
};

class ArchiveDialogs {
public:
    virtual ~ArchiveDialogs() = default;
    // The save dialog "Сохранение результатов в файле-архиве", starting in
    // `folder`; nothing when cancelled.
    virtual std::optional<ArchiveTarget> archiveName(const std::string& folder) = 0;
};

enum class CellAlign { Left, Centre, Right };

enum class ArchivePrintFont {
    Title,   // italic Arial 12
    Header,  // Arial 12
    Result,  // Courier New 12
};

// Positions in centimetres from the page's margins (left 25, right 10, top
// 15 mm, landscape); y grows downwards, negative above the text area.
struct ArchivePrintText {
    double x = 0;
    double y = 0;
    ArchivePrintFont font = ArchivePrintFont::Result;
    std::string text;
};

struct ArchivePrintPage {
    std::vector<ArchivePrintText> texts;
    double ruleFrom = -0.2;  // the rule under the first line
    double ruleTo = 26;
    double ruleY = 0.2;
};

class ArchiveWindow {
public:
    static constexpr int kColumns = 5;
    static constexpr std::array<int, kColumns> kWidths{73, 206, 307, 105, 85};
    // From this many hits on, the scroll bar needs room.
    static constexpr int kNarrowFrom = 14;
    static constexpr std::array<int, kColumns> kNarrowWidths{73, 206, 300, 100, 80};
    static constexpr std::array<CellAlign, kColumns> kAlign{
        CellAlign::Right, CellAlign::Left, CellAlign::Left, CellAlign::Centre, CellAlign::Centre};
    static constexpr int kCellPadding = 5;  // pixels in from each side
    // Result lines per printed page: this minus the header lines.
    static constexpr int kPrintLines = 37;

    // `programFolder` holds the database; `today` gives "dd.mm.yyyy".
    ArchiveWindow(std::string programFolder, Messages& messages,
                  std::function<std::string()> today = {});

    // --- the file ---

    // Shown the first time and after a run has been stored: loads the file
    // named in "Файл" and opens on an empty search.
    void show();
    // A run has been stored: the next show reloads.
    void runStored() { m_reload = true; }
    // The file button: a file that loads becomes the shown file and its
    // folder the folder of later loads. False (after the error box) when it
    // cannot be loaded; the previous contents stay.
    bool chooseFile(const std::string& path);
    // Loads the "Файл" name from the load folder.
    bool reload();

    // Loading elsewhere (a large file on a worker thread), in two halves.
    // First: the path show() would load now, or nothing when the contents
    // shown are current (the reload mark is taken).
    std::optional<std::string> pendingLoad();
    // Then: the file read from `path`, taken as show() takes it, or as
    // chooseFile() does when `chosen`. Nothing read: the error box, and the
    // previous contents stay.
    bool takeFile(const std::string& path, std::optional<ArchiveFile> file, bool chosen);

    const ArchiveFile& file() const { return m_file; }
    // The "Файл" field.
    const std::string& fileName() const { return m_fileName; }
    // Where files are loaded from and the file dialog starts.
    const std::string& folder() const { return m_folder; }

    // "В архив": only for the database itself with something in it.
    bool canMoveToArchive() const;
    // Moves the database into an archive file chosen in the dialog. The copy
    // is complete on disk before the database goes; the database's lock is
    // held meanwhile so that a run stored at that moment is not lost. True
    // when the database was moved.
    bool moveToArchive(ArchiveDialogs& dialogs);

    // --- the search page ---

    void setName(std::string name) { m_name = std::move(name); }
    const std::string& name() const { return m_name; }
    // A change searches again when a name or a test is given.
    void setStrict(bool on);
    bool strict() const { return m_strict; }

    // "(любой)" first, then the tests of the file.
    std::vector<std::string> testList() const;
    int testChoice() const { return m_test; }
    // 0 ("(любой)") clears the test choice.
    void chooseTest(int index);

    // Indexes into file().dates(); -1 when the file has none.
    int fromChoice() const { return m_from; }
    int toChoice() const { return m_to; }
    // The two lists keep their order: "от" after "до" moves "до" along, and
    // the other way round.
    void chooseFrom(int index);
    void chooseTo(int index);

    enum class SearchOutcome { NeedPattern, NoHits, Found };
    // "Найти!" and Enter in "Фамилия". NeedPattern: the focus goes to the
    // name field.
    SearchOutcome find();

    // In the order of the search; the grid lists them sorted.
    const std::vector<ArchiveHit>& hits() const { return m_hits; }
    const std::string& countLabel() const { return m_label; }
    // Copy, save, spreadsheet and print.
    bool actionsEnabled() const { return !m_hits.empty(); }

    // --- the grid ---

    int sortKey() const { return m_key; }
    bool descending() const { return m_descending; }
    // The key in use flips its direction; another key starts ascending.
    void headerClick(int column);

    // Hits + 1, at least 2.
    int rowCount() const;
    // The texts of the grid (row 0 the headings); empty outside it.
    std::string cell(int column, int row) const;
    // What a cell shows: "Тест" without its stamp.
    std::string shownCell(int column, int row) const;
    // Blue text for a run with a web-page report.
    bool blueRow(int row) const;
    int columnWidth(int column) const;
    // The sorted column's heading shows an arrow: down when descending.
    bool arrowOn(int column) const { return column == m_key; }

    // --- copy, save, print ---

    // The text of the hits with its header lines.
    std::vector<std::string> resultsText() const;
    std::string clipboardText() const;
    // "Сохранить выбранные результаты тестирования" starts here: the folder
    // of the last save, empty before it (the window then picks the user's
    // documents folder, not the program's own).
    const std::string& saveFolder() const { return m_saveFolder; }
    // Writes the text (Windows-1251, CR LF) whole or not at all; later saves
    // start in its folder. False when it could not be written.
    bool saveResults(const std::string& path);

    int printPageCount() const;
    // Page 1 to printPageCount().
    ArchivePrintPage printPage(int page) const;
    // All of them at once, for the preview.
    std::vector<ArchivePrintPage> printPages() const;

    // --- web-page reports ---

    // A double click on a data row: the report's path when the row has one
    // and it exists, else (after the error box for a missing file) nothing.
    // The path is text; the shell is given diskPath(path).
    std::optional<std::string> reportForRow(int row, const std::string& archiveDir);
    // A click on a view line with " [@stamp]".
    std::optional<std::string> reportForViewLine(std::size_t line, const std::string& archiveDir);

private:
    bool loadFile(const std::string& folder, const std::string& name);
    void searchAgain();
    const ArchiveHit* hitAt(int row) const;
    ArchivePrintPage pageOf(const std::vector<std::string>& text, int page) const;
    std::optional<std::string> openReport(std::string_view stamp, const std::string& archiveDir);

    std::string m_programFolder;
    Messages& m_messages;
    std::function<std::string()> m_today;

    ArchiveFile m_file;
    std::string m_fileName;
    std::string m_folder;
    std::string m_saveFolder;
    bool m_reload = true;

    std::string m_name;
    bool m_strict = false;
    int m_test = 0;
    int m_from = -1;
    int m_to = -1;

    std::vector<ArchiveHit> m_hits;
    std::vector<std::size_t> m_order;  // the grid's rows, as positions in m_hits
    std::string m_label;
    int m_key = kArchiveByDate;
    bool m_descending = true;
};

// The settings page: the two archive switches and their folders, changed
// in memory at once; they reach the file with the next save of settings.
class ArchiveSettingsPage {
public:
    explicit ArchiveSettingsPage(ServerSettings& settings) : m_settings(settings) {}

    bool fullArchive() const;
    void setFullArchive(bool on);
    const std::string& archiveFolder() const;
    // The folder browser's choice; stored with its trailing separator.
    void chooseArchiveFolder(const std::string& folder);

    bool xlsArchive() const;
    void setXlsArchive(bool on);
    const std::string& xlsFolder() const;
    void chooseXlsFolder(const std::string& folder);

private:
    ServerSettings& m_settings;
};

// The hint of the session window's full-archive toggles.
std::string_view fullArchiveHint(bool down);

// Fixed texts of the window's dialogs.
std::string_view archiveOpenTitle();
std::string_view archiveOpenFilter();
std::string_view archiveSaveTitle();
std::string_view archiveSaveFilter();
std::string_view resultsSaveTitle();
std::string_view resultsSaveFilter();
std::string_view archivePrintTitle();
std::string_view archiveFolderTitle();

}  // namespace quizora::srv
