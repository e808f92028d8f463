/*
 * Implements the archive window's logic without a screen: loading a results file, searching it,
 * and turning the hits into grid cells, a fixed-width results text and print pages. takeFile
 * resets the test, the date range, the hits and the order for each new file. find fills m_hits in
 * file order and m_order with sorted positions into them, and every grid, text and print accessor
 * reads rows through hitAt over m_order. moveToArchive moves the database under its named lock: a
 * flushed temporary copy, then a hard link or rename, then a size check, and only then is the
 * original removed. ArchiveSettingsPage only reads and writes fields of the shared ServerSettings.
 */
#include "archive/archive_view.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <random>

#include "cp1251.h"
#include "disk_path.h"
#include "file_util.h"
#include "platform/named_lock.h"
#include "session/results_database.h"
#include "settings/server_settings.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// As long as a run's store may wait for the database.
constexpr std::chrono::milliseconds kDatabaseLockWait{10000};
// Start stamps are "yyyy-mm-dd_hh-nn-ss"; anything else in a file is not
// taken into a path.
constexpr std::size_t kMaxStamp = 32;

// The default for m_today. localtime_r fills a local tm, so no shared static buffer is touched.
std::string localDate() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    return buf;
}

// Right-aligns by prefixing blanks. A longer text comes back whole, never cut: "100" in width 2
// stays "100".
std::string padLeft(std::string_view s, std::size_t width) {
    std::string out;
    if (s.size() < width) out.assign(width - s.size(), ' ');
    out += s;
    return out;
}

// Left-aligns by appending blanks; a longer text is kept whole.
std::string padRight(std::string_view s, std::size_t width) {
    std::string out(s);
    if (out.size() < width) out.append(width - out.size(), ' ');
    return out;
}

// Keeps the trailing slash: "a/b/c.sav" gives "a/b/". A bare name gives an empty folder, which
// syncFolder treats as ".".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name typed in the save dialog must stay a name in the chosen folder.
bool plainFileName(std::string_view name) {
    // ".", ".." and any separator or NUL would let folder + name point outside the chosen folder.
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

// Only digits, '-' and '_', at most kMaxStamp characters. So "<archiveDir><stamp>.html" cannot
// gain separators or dots.
bool safeStamp(std::string_view stamp) {
    if (stamp.empty() || stamp.size() > kMaxStamp) return false;
    for (char c : stamp)
        if (!isDigit(c) && c != '-' && c != '_') return false;
    return true;
}

// The text after "@" up to a blank or "]".
std::string_view stampAt(std::string_view text, std::size_t at) {
    // `at` is the position of '@'. When neither blank nor ']' follows, both finds give npos and
    // the rest is taken whole. For example, "@ab_1 Test" at 0 gives "ab_1".
    std::string_view rest = text.substr(at + 1);
    return rest.substr(0, std::min(rest.find(' '), rest.find(']')));
}

// Flushes the folder's entries so that a name just created or removed survives a crash. A folder
// that cannot be opened is skipped silently.
void syncFolder(const std::string& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Copies `from` to a new file beside `to`, piece by piece (a database may be
// larger than any one read should hold), and flushes it. The bytes copied,
// or nothing.
std::optional<long long> copyToTemp(const std::string& from, const std::string& tmp) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return std::nullopt;
    // O_EXCL never opens an existing file, so a name clash fails the copy instead of overwriting.
    int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return std::nullopt;
    }
    long long copied = 0;
    bool ok = true;
    std::vector<char> buf(1 << 16);
    while (ok) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0) {
            // An interrupted read is retried. Any other read error, or a failed write, ends the
            // loop with ok false.
            if (errno == EINTR) continue;
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            ok = writeAll(out, buf.data(), static_cast<std::size_t>(n));
            copied += n;
        }
    }
    ::close(in);
    // The data must be on disk before the file is linked under its final name.
    if (ok && ::fsync(out) != 0) ok = false;
    if (::close(out) != 0) ok = false;
    // On any failure the partial temporary file is removed, so nothing half-written is left
    // behind.
    if (!ok) {
        ::unlink(tmp.c_str());
        return std::nullopt;
    }
    return copied;
}

// Exists makes the caller ask for another name. RemoveFailed means the archive copy is complete
// but the database is still in place.
enum class MoveResult { Moved, Exists, CopyFailed, RemoveFailed };

// The archive file appears whole or not at all, never over an existing file,
// and the database is removed only once its copy is on disk.
MoveResult moveDatabase(const std::string& databaseText, const std::string& targetText) {
    // The system calls get diskPath forms, while pathExists below is given the text form of the
    // target.
    const std::string database = diskPath(databaseText);
    const std::string target = diskPath(targetText);
    platform::NamedLock lock(database + ".lock");
    // The lock file sits beside the database. If it is not acquired within kDatabaseLockWait,
    // nothing is touched and the result is CopyFailed.
    if (lock.lockFor(kDatabaseLockWait) != platform::LockResult::Acquired)
        return MoveResult::CopyFailed;

    // A per-thread generator, seeded once. The temporary file lives in the target's folder, so
    // link and rename stay on one file system, and the pid plus a random number keep names apart
    // across processes and retries.
    static thread_local std::mt19937 rng{std::random_device{}()};
    const std::string folder = folderOf(target);
    const std::string tmp =
        folder + ".quizora-tmp-" + std::to_string(::getpid()) + "-" + std::to_string(rng());
    const auto copied = copyToTemp(database, tmp);
    if (!copied) return MoveResult::CopyFailed;

    // A hard link never replaces an existing name; where the file system has
    // none, the existence check just made has to do.
    if (::link(tmp.c_str(), target.c_str()) == 0) {
        ::unlink(tmp.c_str());
    } else if (errno == EEXIST) {
        ::unlink(tmp.c_str());
        return MoveResult::Exists;
    } else if (pathExists(targetText)) {
        ::unlink(tmp.c_str());
        // If link fails for another reason, a target that now exists is still refused, because
        // rename would replace it.
        return MoveResult::Exists;
    } else if (std::rename(tmp.c_str(), target.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return MoveResult::CopyFailed;
    }
    // The new name must be durable before the database is deleted.
    syncFolder(folder);

    struct stat st {};
    // The target must exist with exactly the copied byte count; otherwise the database stays and
    // the move counts as failed.
    if (::stat(target.c_str(), &st) != 0 || st.st_size != *copied) return MoveResult::CopyFailed;
    if (::unlink(database.c_str()) != 0) return MoveResult::RemoveFailed;
    syncFolder(folderOf(database));
    return MoveResult::Moved;
}

}  // namespace

// The folder gets a trailing slash. The first file shown is the results database in the program
// folder, and an empty `today` falls back to localDate.
ArchiveWindow::ArchiveWindow(std::string programFolder, Messages& messages,
                             std::function<std::string()> today)
    : m_programFolder(withSlash(programFolder)),
      m_messages(messages),
      m_today(today ? std::move(today) : localDate),
      m_fileName(kResultsDatabaseName),
      m_folder(m_programFolder) {}

void ArchiveWindow::show() {
    // m_reload starts true, so the first show loads; runStored sets it again.
    if (!m_reload) return;
    m_reload = false;
    reload();
}

// Loads the current folder and name whatever the reload mark says, and leaves the mark as it is.
bool ArchiveWindow::reload() {
    return loadFile(m_folder, m_fileName);
}

bool ArchiveWindow::chooseFile(const std::string& path) {
    return takeFile(path, ArchiveFile::load(path), true);
}

bool ArchiveWindow::loadFile(const std::string& folder, const std::string& name) {
    // With an empty folder the name alone is used, relative to the working directory.
    const std::string path = (folder.empty() ? std::string() : withSlash(folder)) + name;
    return takeFile(path, ArchiveFile::load(path), false);
}

std::optional<std::string> ArchiveWindow::pendingLoad() {
    if (!m_reload) return std::nullopt;
    // The mark is cleared at once, so a second call gives nothing until runStored. The caller then
    // hands the read result to takeFile with chosen false.
    m_reload = false;
    return (m_folder.empty() ? std::string() : withSlash(m_folder)) + m_fileName;
}

bool ArchiveWindow::takeFile(const std::string& path, std::optional<ArchiveFile> file,
                             bool chosen) {
    // No database yet (nothing stored so far) is an empty archive, as the
    // storing side treats it; a file the teacher chose must be there.
    if (!file && !chosen && !pathExists(path)) file = ArchiveFile::fromText(std::string());
    if (!file) {
        m_messages.error(std::string("Не удалось загрузить файл '"_cp) + path + "'");
        return false;
    }
    // Only a chosen file moves the folder and name; reloads keep them.
    if (chosen) {
        m_folder = folderOf(path);
        m_fileName = nameOf(path);
    }
    m_file = std::move(*file);
    // Each new file starts on "(любой)" with the whole date range, first to last. With no dates
    // both ends are -1. Old hits are dropped because their positions refer to the previous file.
    m_test = 0;
    const int dates = static_cast<int>(m_file.dates().size());
    m_from = dates > 0 ? 0 : -1;
    m_to = dates - 1;
    m_hits.clear();
    m_order.clear();
    m_label.clear();
    return true;
}

bool ArchiveWindow::canMoveToArchive() const {
    // Compared in lower case, so the database counts however its name's letters are cased.
    return cp1251Lower(m_fileName) == kResultsDatabaseName && !m_file.view().empty();
}

bool ArchiveWindow::moveToArchive(ArchiveDialogs& dialogs) {
    const std::string database = withSlash(m_folder) + m_fileName;
    // The dialog reopens after an invalid name or an existing target. Only success, cancel or a
    // failed copy leaves the loop.
    for (;;) {
        auto choice = dialogs.archiveName(m_folder);
        if (!choice) return false;
        std::string name = choice->name;
        if (!plainFileName(name)) {
            m_messages.error(std::string("Недопустимое имя файла '"_cp) + name +
                             std::string("'. Выберите другое имя файла."_cp));
            continue;
        }
        // Only a name with no dot gets the extension: "run" becomes "run." + kArchiveExtension,
        // while "a.b" is kept as typed.
        if (name.find('.') == std::string::npos) {
            name += '.';
            name += kArchiveExtension;
        }
        const std::string folder = withSlash(choice->folder);
        const std::string target = folder + name;
        const std::string exists = std::string("Файл '"_cp) + target + "'" +
                                   std::string(" уже существует. Выберите "_cp) +
                                   std::string("другое имя файла."_cp);
        // Checked before taking the lock; moveDatabase refuses an existing name again while
        // holding it.
        if (pathExists(target)) {
            m_messages.error(exists);
            continue;
        }
        switch (moveDatabase(database, target)) {
            case MoveResult::Exists:
                m_messages.error(exists);
                continue;
            case MoveResult::CopyFailed:
                m_messages.error(std::string("Не удалось очистить текущий файл результатов '"_cp) +
                                 database + "'.");
                return false;
            case MoveResult::RemoveFailed:
                m_messages.error(std::string("Не удалось очистить текущий файл результатов '"_cp) +
                                 database + "'.");
                // The copy exists, so the shown name becomes the archive file even though false is
                // returned.
                m_folder = folder;
                m_fileName = name;
                return false;
            case MoveResult::Moved:
                // The view keeps the old contents; the shown name is now the
                // archive file, which lives in the chosen folder.
                m_folder = folder;
                m_fileName = name;
                return true;
        }
    }
}

void ArchiveWindow::setStrict(bool on) {
    // An unchanged switch does not search again.
    if (m_strict == on) return;
    m_strict = on;
    searchAgain();
}

std::vector<std::string> ArchiveWindow::testList() const {
    std::vector<std::string> out;
    out.reserve(m_file.tests().size() + 1);
    out.emplace_back("(любой)"_cp);
    for (const auto& t : m_file.tests()) out.push_back(t.title);
    return out;
}

void ArchiveWindow::chooseTest(int index) {
    const int count = static_cast<int>(m_file.tests().size());
    // Valid indexes run from 0 to count, because test i sits at list position i after "(любой)".
    // Anything else falls back to 0.
    m_test = index < 0 || index > count ? 0 : index;
    searchAgain();
}

void ArchiveWindow::chooseFrom(int index) {
    const int count = static_cast<int>(m_file.dates().size());
    if (count == 0) return;
    // For example, with 5 dates chooseFrom(7) gives 4, and a "до" of 2 is moved along to 4.
    m_from = std::clamp(index, 0, count - 1);
    if (m_from > m_to) m_to = m_from;
    searchAgain();
}

void ArchiveWindow::chooseTo(int index) {
    const int count = static_cast<int>(m_file.dates().size());
    if (count == 0) return;
    m_to = std::clamp(index, 0, count - 1);
    if (m_to < m_from) m_from = m_to;
    searchAgain();
}

void ArchiveWindow::searchAgain() {
    // Searches only when find would not warn, so changing a switch with no name or test shows no
    // warning box.
    if (!trimView(m_name).empty() || m_test > 0) find();
}

ArchiveWindow::SearchOutcome ArchiveWindow::find() {
    ArchiveQuery query;
    query.name = m_name;
    query.strict = m_strict;
    // m_test - 1 skips "(любой)" at list position 0.
    if (m_test > 0) query.test = m_file.tests()[static_cast<std::size_t>(m_test - 1)].title;
    if (!query.usable()) {
        m_messages.warning(
            std::string("Нужно ввести образец для поиска или выбрать один из тестов!"_cp));
        return SearchOutcome::NeedPattern;
    }
    const auto& dates = m_file.dates();
    // An end of -1 leaves that optional empty, which leaves the range open on that side.
    if (m_from >= 0 && m_from < static_cast<int>(dates.size()))
        query.from = parseArchiveDate(dates[static_cast<std::size_t>(m_from)]);
    if (m_to >= 0 && m_to < static_cast<int>(dates.size()))
        query.to = parseArchiveDate(dates[static_cast<std::size_t>(m_to)]);

    m_hits = searchArchive(m_file.lines(), query);
    // The hits stay in file order; the grid's order is the identity 0..n-1 sorted by the current
    // key and direction.
    std::vector<std::size_t> found(m_hits.size());
    std::iota(found.begin(), found.end(), std::size_t{0});
    m_order = sortedOrder(m_hits, found, m_key, m_descending);
    // With no hits, m_order has already been set to empty, so the grid shows no data rows.
    if (m_hits.empty()) {
        m_label = std::string("Ничего не найдено..."_cp);
        m_messages.warning(std::string("Поиск не дал результатов."_cp));
        return SearchOutcome::NoHits;
    }
    m_label = foundLabel(m_hits.size());
    return SearchOutcome::Found;
}

void ArchiveWindow::headerClick(int column) {
    if (column < 0 || column >= kColumns) return;
    // The same column flips direction; a new column starts ascending. The current order is
    // re-sorted, so ties keep their previous order.
    if (column == m_key) {
        m_descending = !m_descending;
    } else {
        m_key = column;
        m_descending = false;
    }
    m_order = sortedOrder(m_hits, m_order, m_key, m_descending);
}

int ArchiveWindow::rowCount() const {
    // The heading plus at least one data row, empty when nothing was found: 0 hits give 2 rows, 3
    // hits give 4.
    return std::max(static_cast<int>(m_hits.size()) + 1, 2);
}

const ArchiveHit* ArchiveWindow::hitAt(int row) const {
    // Row 0 (the headings) and rows past the hits give null. Row r is m_hits[m_order[r - 1]].
    if (row < 1 || row > static_cast<int>(m_order.size())) return nullptr;
    return &m_hits[m_order[static_cast<std::size_t>(row - 1)]];
}

std::string ArchiveWindow::cell(int column, int row) const {
    if (row == 0) {
        static constexpr std::array<std::string_view, kColumns> kHeadings{
            "Дата"_cp, "Участник"_cp, "Тест"_cp, "Результат"_cp, "Отметка"_cp};
        return column >= 0 && column < kColumns ? std::string(kHeadings[column]) : std::string();
    }
    const ArchiveHit* hit = hitAt(row);
    if (!hit) return {};
    const TItemData& d = hit->data;
    switch (column) {
        case 0:
            // A dot at position 1 means a one-digit day; a leading zero keeps the column's width.
            return d.date.find('.') == 1 ? "0" + d.date : d.date;
        case 1:
            return hit->name;
        case 2:
            return d.title;
        case 3:
            // -1 means unread and shows "?". Otherwise the detail follows the score directly, with
            // no blank between.
            return d.score == -1 ? "?" : std::to_string(d.score) + d.detail;
        case 4:
            return d.mark == -1 ? "?" : std::to_string(d.mark);
        default:
            return {};
    }
}

std::string ArchiveWindow::shownCell(int column, int row) const {
    std::string text = cell(column, row);
    // Only the grid hides the stamp. cell, and with it resultsText, keep the stored title with its
    // "@" + stamp prefix.
    if (column == 2 && row > 0) return std::string(splitStamp(text).rest);
    return text;
}

bool ArchiveWindow::blueRow(int row) const {
    const ArchiveHit* hit = hitAt(row);
    // The same "@" test reportForRow uses to find a report.
    return hit && startsWith(hit->data.title, "@");
}

int ArchiveWindow::columnWidth(int column) const {
    if (column < 0 || column >= kColumns) return 0;
    // From kNarrowFrom hits on, the narrow widths leave room for the scroll bar.
    const bool narrow = static_cast<int>(m_hits.size()) >= kNarrowFrom;
    return (narrow ? kNarrowWidths : kWidths)[static_cast<std::size_t>(column)];
}

std::vector<std::string> ArchiveWindow::resultsText() const {
    std::vector<std::string> out;
    out.reserve(m_hits.size() + 5);
    out.emplace_back("Результаты компьютерного тестирования"_cp);
    out.push_back(m_today());
    if (m_test > 0)
        out.push_back(std::string("Тест: "_cp) +
                      m_file.tests()[static_cast<std::size_t>(m_test - 1)].title);
    if (!trimView(m_name).empty()) out.push_back(std::string("Участник: "_cp) + m_name);
    // The empty line ends the header for headerLines. With the optional test and participant lines
    // the header holds 3 to 5 lines. The rows below follow the sorted grid order, through cell.
    out.emplace_back();
    // "%10s %-25s %-25s %3s%% - %2s"
    for (int row = 1; row <= static_cast<int>(m_hits.size()); ++row)
        out.push_back(padLeft(cell(0, row), 10) + " " + padRight(cell(1, row), 25) + " " +
                      padRight(cell(2, row), 25) + " " + padLeft(cell(3, row), 3) + "% - " +
                      padLeft(cell(4, row), 2));
    return out;
}

std::string ArchiveWindow::clipboardText() const {
    // The lines joined with CR LF.
    return joinLinesCrLf(resultsText());
}

bool ArchiveWindow::saveResults(const std::string& path) {
    // The folder is remembered only after a successful write.
    if (!writeFileAtomic(path, clipboardText())) return false;
    const std::string folder = folderOf(path);
    if (!folder.empty()) m_saveFolder = folder;
    return true;
}

namespace {

// Lines up to and including the empty one that ends the header.
int headerLines(const std::vector<std::string>& text) {
    // For example, a header of title, date, test and the empty line at index 3 gives 4.
    const auto empty = std::find(text.begin(), text.end(), std::string());
    return static_cast<int>(empty - text.begin()) + 1;
}

}  // namespace

int ArchiveWindow::printPageCount() const {
    // For example, a header of 5 lines leaves 32 result lines per page: 70 hits take 3 pages, and
    // 0 hits still take 1.
    const int perPage = kPrintLines - headerLines(resultsText());
    const int results = static_cast<int>(m_hits.size());
    return std::max(1, (results + perPage - 1) / perPage);
}

ArchivePrintPage ArchiveWindow::printPage(int page) const {
    return pageOf(resultsText(), page);
}

std::vector<ArchivePrintPage> ArchiveWindow::printPages() const {
    // The text is made once: a search of many hits prints many pages.
    const std::vector<std::string> text = resultsText();
    const int count = printPageCount();
    std::vector<ArchivePrintPage> pages;
    pages.reserve(static_cast<std::size_t>(count));
    for (int p = 1; p <= count; ++p) pages.push_back(pageOf(text, p));
    return pages;
}

ArchivePrintPage ArchiveWindow::pageOf(const std::vector<std::string>& text, int page) const {
    const int h = headerLines(text);
    const int perPage = kPrintLines - h;
    ArchivePrintPage out;
    // The title, today's date and the page number share one line above the text area. The date
    // comes from m_today again, not from text[1].
    out.texts.push_back({0, -0.5, ArchivePrintFont::Title, text[0]});
    out.texts.push_back({23, -0.5, ArchivePrintFont::Title, m_today()});
    out.texts.push_back({26, -0.5, ArchivePrintFont::Title, std::to_string(page)});
    for (int k = 1; k < h; ++k)
        if (!text[static_cast<std::size_t>(k)].empty())
            out.texts.push_back({0, 0.4 + 0.5 * (k - 1), ArchivePrintFont::Header,
                                 text[static_cast<std::size_t>(k)]});
    // For h = 4 the header slots sit at 0.4, 0.9 and 1.4, and results start at 2.1.
    const double top = 0.4 + 0.5 * (h - 1) + 0.2;
    const int first = h + (page - 1) * perPage;
    // A page below 1 gets no result lines, and the last page stops at the end of the text.
    for (int j = 0; j < perPage && page >= 1 && first + j < static_cast<int>(text.size()); ++j)
        out.texts.push_back({0, top + 0.5 * j, ArchivePrintFont::Result,
                             text[static_cast<std::size_t>(first + j)]});
    return out;
}

std::optional<std::string> ArchiveWindow::openReport(std::string_view stamp,
                                                     const std::string& archiveDir) {
    const std::string path = withSlash(archiveDir) + std::string(stamp) + ".html";
    // An unfit stamp fails before the file system is asked and shows the same error box with the
    // built path.
    if (!safeStamp(stamp) || !fileExists(path)) {
        m_messages.error(std::string("Не удалось открыть файл с результатами теста "_cp) + path +
                         ".");
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> ArchiveWindow::reportForRow(int row, const std::string& archiveDir) {
    const ArchiveHit* hit = hitAt(row);
    // A row without a report gives nothing, with no error box.
    if (!hit || !startsWith(hit->data.title, "@")) return std::nullopt;
    return openReport(stampAt(hit->data.title, 0), archiveDir);
}

std::optional<std::string> ArchiveWindow::reportForViewLine(std::size_t line,
                                                            const std::string& archiveDir) {
    if (line >= m_file.view().size()) return std::nullopt;
    const std::string_view text = m_file.view()[line].text;
    // The stamp must follow " [@" and have a ']' somewhere after it. at + 2 is the '@' that
    // stampAt expects.
    const std::size_t at = text.find(" [@");
    if (at == std::string_view::npos || text.find(']', at) == std::string_view::npos)
        return std::nullopt;
    return openReport(stampAt(text, at + 2), archiveDir);
}

bool ArchiveSettingsPage::fullArchive() const {
    return m_settings.fullArchive;
}

void ArchiveSettingsPage::setFullArchive(bool on) {
    m_settings.fullArchive = on;
}

const std::string& ArchiveSettingsPage::archiveFolder() const {
    return m_settings.archiveDir.path;
}

void ArchiveSettingsPage::chooseArchiveFolder(const std::string& folder) {
    // The whole setting is replaced, and the folder is stored with its trailing separator.
    m_settings.archiveDir = PathSetting{withSlash(folder), false};
}

bool ArchiveSettingsPage::xlsArchive() const {
    return m_settings.xlsArchive;
}

void ArchiveSettingsPage::setXlsArchive(bool on) {
    m_settings.xlsArchive = on;
}

const std::string& ArchiveSettingsPage::xlsFolder() const {
    return m_settings.xlsDir.path;
}

void ArchiveSettingsPage::chooseXlsFolder(const std::string& folder) {
    m_settings.xlsDir = PathSetting{withSlash(folder), false};
}

std::string_view fullArchiveHint(bool down) {
    // `down` means the toggle is pressed, so the full archive is saved.
    return down ? "Сохраняется полный архив в формате HTML"_cp
                : "Полный архив в формате HTML не сохраняется"_cp;
}

std::string_view archiveOpenTitle() {
    return "Выбор архива с результатами теста"_cp;
}
std::string_view archiveOpenFilter() {
    // Filters are pairs of a label and a pattern, all separated by '|'.
    return "Файлы результатов (*.sav)|*.sav|Все файлы (*.*)|*.*"_cp;
}
std::string_view archiveSaveTitle() {
    return "Сохранение результатов в файле-архиве"_cp;
}
std::string_view archiveSaveFilter() {
    return "Архивы результатов (*.sav)|*.sav|Все файлы (*.*)|*.*"_cp;
}
std::string_view resultsSaveTitle() {
    return "Сохранить выбранные результаты тестирования"_cp;
}
std::string_view resultsSaveFilter() {
    return "Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*"_cp;
}
std::string_view archivePrintTitle() {
    return "Печать результатов теста из архива"_cp;
}
std::string_view archiveFolderTitle() {
    return "Выберите каталог, который будет использоваться для хранения базы данных в формате HTML."_cp;
}

}  // namespace quizora::srv
