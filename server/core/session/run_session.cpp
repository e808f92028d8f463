/*
 * Drives one network run from its start to its closing. start cleans the exchange folder, settles
 * any crash protocol left by an earlier run with this session number, draws the run's code and
 * announces it. Until startTest the timer polls registrations; after it, the ResultMonitor
 * collects results and each filled grid rewrites the crash protocol. startTest builds, numbers and
 * publishes the question package. close writes the final protocol, stores the report in the
 * results database, writes the archives, and drops the protocol only once storing succeeded.
 */
#include "session/run_session.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>
#include <unordered_set>
#include <utility>

#include "archive/answer_log_view.h"
#include "cp1251.h"
#include "disk_space.h"
#include "exchange_names.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "line_mask.h"
#include "media_staging.h"
#include "quest.h"
#include "reports/session_reports.h"
#include "reports/web_report.h"
#include "session/crash_protocol.h"
#include "session/results_database.h"
#include "spreadsheet/workbooks.h"
#include "stats/stats_workbook.h"
#include "text_util.h"
#include "word_forms.h"

namespace quizora::srv {

// ---- the hidden panel ----

void SessionPanel::toggle() {
    // Showing always ticks no-delete; hiding clears both ticks and puts the number back to the
    // instance, so nothing set on the panel outlives hiding it.
    m_shown = !m_shown;
    if (m_shown) {
        m_noDelete = true;
        return;
    }
    m_noDelete = false;
    m_autoIncrement = false;
    m_sessionNo = m_instance;
}

int SessionPanel::takeSessionNumber() {
    // While the panel is hidden the field is ignored and every run gets the instance number.
    if (!m_shown) return m_instance;
    int n = m_sessionNo;
    // Post-increment: with 3 in the field this run gets 3 and the field moves to 4 for the next
    // one.
    if (m_autoIncrement) ++m_sessionNo;
    return n;
}

// ---- restrictions ----

Restrictions Restrictions::fromValues(int maxLater, bool strict, bool showResult, bool showMark,
                                      bool showCurrent) {
    Restrictions r;
    r.strict = strict;
    r.showResult = showResult;
    r.showMark = showMark;
    r.showCurrent = showCurrent;
    // -1 means no limit and 0 forbids; a positive count is capped at 254, so 300 becomes 254. Any
    // other negative value sets limitLater but leaves laterCount at its default of 1.
    r.limitLater = maxLater != -1;
    r.forbidLater = maxLater == 0;
    if (maxLater > 0) r.laterCount = std::min(maxLater, 254);
    return r;
}

int Restrictions::maxLater() const {
    if (!limitLater) return -1;
    if (forbidLater) return 0;
    // The clamp keeps a laterCount written directly into the struct within 1..254.
    return std::clamp(laterCount, 1, 254);
}

int Restrictions::word() const {
    // The low byte holds MaxLater, or 255 for no limit, and the bits above it are flags. For
    // example, 3 later answers with strict and showResult gives 3+256+512 = 771. Each tri-state
    // adds 0, 1 or 2 times its weight, so it takes two bits: Greyed stayOnTop adds 8192.
    int w = limitLater ? maxLater() : 255;
    if (strict) w += 256;
    if (showResult) w += 512;
    if (showMark) w += 1024;
    if (showCurrent) w += 2048;
    w += 4096 * static_cast<int>(stayOnTop);
    w += 16384 * static_cast<int>(fullScreen);
    return w;
}

// ---- the run ----

namespace {

std::string drawSessionCode(RandomSource& random) {
    // Each byte of the code is drawn independently; the code later yields the run's key and joins
    // the accepted codes.
    std::string code(kSessionCodeLength, '\0');
    for (auto& c : code) c = static_cast<char>(random.below(255) + 1);
    return code;
}

bool isMarker(const std::string& line) {
    // Group marker lines, with leading blanks ignored, are not questions: both variable
    // substitution and numbering skip them.
    return startsWith(trimView(line), kGroupMarker);
}

// Lines of a run's list carry their test folder: "dir|masked line".
void substituteVariables(std::vector<std::string>& lines, RandomSource& random) {
    for (auto& line : lines) {
        // Only the text after the first bar is unscrambled and parsed, and the folder before it is
        // kept verbatim. A line that fails to parse, or whose substitution reports false, stays
        // exactly as it was.
        if (isMarker(line)) continue;
        std::size_t bar = line.find('|');
        if (bar == std::string::npos) continue;
        auto quest = TQuest::fromLine(trim(unscrambleLine(std::string_view(line).substr(bar + 1))));
        if (!quest || !quest->substituteVariables(random)) continue;
        line = line.substr(0, bar + 1) + scrambleLine(quest->toLine());
    }
}

}  // namespace

// Year first, with fixed-width fields, so stamps compare as text in time order; the result is used
// as the run's start stamp.
std::string startStampNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d_%02d-%02d-%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

RunSession::RunSession(RunEnvironment& env, RunRequest request)
    : m_env(env), m_request(std::move(request)) {}

std::unique_ptr<RunSession> RunSession::start(RunEnvironment& env, RunRequest request) {
    const std::string testDir = withSlash(request.testDir);
    // Only a single test is checked here, before any edits are saved or any folder is touched.
    if (!request.multiTest && !fileExists(testDir + "test.tst")) {
        env.messages.error(std::string("Файл 'test.tst' с вопросами не найден в каталоге '"_cp) +
                           request.testDir + "'.");
        return nullptr;
    }
    if (request.saveEdits) request.saveEdits();

    std::unique_ptr<RunSession> run(new RunSession(env, std::move(request)));
    RunValues& v = run->m_values;
    v.session = run->m_request.session;
    v.title = trim(run->m_request.title);
    // For example, 0 minutes becomes 1 and 900 becomes 600.
    v.minutes = std::clamp(run->m_request.minutes, 1, 600);
    v.questionCount = run->m_request.questionCount;
    v.scale = run->m_request.scale;
    v.crashProtocolPath = crashProtocolPath(env.dataFolder, v.session);

    run->m_exchange =
        std::make_unique<ServerExchange>(env.exchangeDir, v.session, env.exchangeKey, env.pacer,
                                         env.messages, env.table, env.errorLog);
    const bool keptCrashed = run->m_exchange->clean(true, run->m_request.noDelete);
    // The codes of a crashed run whose files were kept are taken beside the
    // new run's own; any other record is not the run's.
    std::set<std::string> accepted;
    if (keptCrashed) accepted = run->m_exchange->registrationCodes();
    // Rows its crash protocol already put into the database are replaced by
    // what the kept files give now, never added a second time.
    if (auto stored = storedCrashProtocol(v.crashProtocolPath)) {
        // A stored protocol is taken only when its code is among the kept run's codes; either way
        // it is forgotten here. m_storedEarlier then makes storeResults replace those rows instead
        // of appending them a second time.
        if (accepted.count(stored->code) > 0) run->m_storedEarlier = std::move(stored->report);
        forgetStoredCrashProtocol(v.crashProtocolPath);
    }

    // The new code is drawn after the kept codes are read and joins them in the accepted set, so
    // records of both runs are taken.
    v.code = drawSessionCode(env.random);
    accepted.insert(v.code);
    run->m_exchange->setAcceptedCodes(std::move(accepted));
    // Failing here returns nothing after the error box, although the exchange folder has already
    // been cleaned.
    if (!makeDirs(env.exchangeDir)) {
        env.messages.error(std::string("Не удалось создать каталог "_cp) + "\"" + env.exchangeDir +
                           "\"");
        return nullptr;
    }
    run->m_exchange->publishAnnouncement(v.code, v.title, v.minutes);
    v.key = keyFromSessionCode(v.code);
    // Copies of the code and key let startTest notice if they changed before it publishes the
    // package.
    run->m_keptCode = v.code;
    run->m_keptKey = v.key;
    run->m_monitor = std::make_unique<ResultMonitor>(*run->m_exchange, run->m_values, env.messages);
    // The raw pointer is safe to hold: the monitor, which stores this callback, is owned by the
    // run and dies with it. On the first non-empty report the run is noted in the protocol, before
    // any rewrite. m_protocolWritten carries what was last written on to the next rewrite.
    run->m_monitor->onGridFilled = [raw = run.get()] {
        std::string why;
        const auto report = raw->resultsReport();
        if (report.empty()) return;
        if (!raw->m_runNoted) {
            noteCrashProtocolRun(raw->m_values.crashProtocolPath, raw->m_values.code);
            raw->m_runNoted = true;
        }
        const bool ok = rewriteCrashProtocol(raw->m_values.crashProtocolPath, report,
                                             raw->m_protocolWritten, &why);
        raw->protocolWritten(ok, why);
    };
    return run;
}

std::string RunSession::caption() const {
    return "Quizora Server: " + std::string("сессия "_cp) + std::to_string(m_values.session);
}

std::string RunSession::resultsTabCaption() const {
    const int percent = m_values.scale.hiPercent();
    return m_values.title + std::string(" («"_cp) + std::to_string(m_values.scale.hiMark()) +
           std::string("» = "_cp) + std::to_string(percent) + " " + ballWord(percent) + ")";
}

void RunSession::pollRegistrations() {
    std::vector<std::string> fresh;
    try {
        // A failed read leaves the fresh list empty, and the next step then drops every listed
        // registration.
        fresh = m_exchange->readRegistrations(m_values.code);
    } catch (...) {
        m_env.messages.info(std::string("Ошибка в GetRegList"_cp));
    }
    // Entries are compared without regard to case; each is lowered once per
    // poll, so a classroom of thousands costs a few milliseconds.
    std::unordered_set<std::string> freshKeys;
    try {
        freshKeys.reserve(fresh.size());
        for (const auto& f : fresh) freshKeys.insert(cp1251Lower(f));
        // Entries missing from the fresh list are removed; the rest keep their order.
        std::erase_if(m_registrations, [&](const std::string& entry) {
            return freshKeys.count(cp1251Lower(entry)) == 0;
        });
    } catch (...) {
        m_env.messages.info(std::string("Ошибка в цикле 1 после GetRegList"_cp));
    }
    try {
        std::unordered_set<std::string> listed;
        listed.reserve(m_registrations.size() + fresh.size());
        for (const auto& e : m_registrations) listed.insert(cp1251Lower(e));
        bool added = false;
        for (const auto& f : fresh) {
            // insert fails for a name already listed in any letter case, so the first spelling
            // seen is the one kept.
            if (!listed.insert(cp1251Lower(f)).second) continue;
            m_registrations.push_back(f);
            added = true;
        }
        // The list stays sorted between polls; removing keeps it so.
        if (added) {
            std::vector<std::pair<std::string, std::string>> keyed;
            keyed.reserve(m_registrations.size());
            // Each entry is lowered once and moved into a pair, then the pairs are sorted by their
            // lowered key. stable_sort keeps names that differ only in case in their previous
            // order, and the moved-from slots are refilled by index.
            for (auto& e : m_registrations) keyed.emplace_back(cp1251Lower(e), std::move(e));
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (std::size_t i = 0; i < keyed.size(); ++i)
                m_registrations[i] = std::move(keyed[i].second);
        }
    } catch (...) {
        m_env.messages.info(std::string("Ошибка в цикле 2 после GetRegList"_cp));
    }
}

bool RunSession::startTest(const std::function<RunQuestionList()>& buildPool) {
    // A second call returns false. m_started is set before any work, so a throwing buildPool still
    // prevents a retry.
    if (m_started) return false;
    m_started = true;
    m_values.startStamp = m_env.startClock ? m_env.startClock() : startStampNow();
    // Registration is stopped before the pool is built, so no station registers while the package
    // is being prepared.
    if (m_request.restrictions.stopRegistration) m_exchange->stopRegistration();

    RunQuestionList pool = buildPool();
    substituteVariables(pool.lines, m_env.random);
    std::vector<std::string> lines =
        stageMedia(pool.lines, m_env.exchangeDir, m_values.session, m_request.multiTest);

    // Number the questions as the stations and the answer logs will name them.
    std::vector<std::string> questionLines;
    // Numbering starts at 0 and skips markers: question, marker, question become «0.…» and «1.…».
    // The plain text goes to the monitor and the question texts; the scrambled form replaces the
    // line in the package.
    int number = 0;
    for (auto& line : lines) {
        if (isMarker(line)) continue;
        std::string plain = std::to_string(number++) + "." + trim(unscrambleLine(line));
        line = scrambleLine(plain);
        questionLines.push_back(std::move(plain));
    }

    // The package opens with the protocol version, the restrictions word and the marks line. A
    // single test then adds «<?>» with its question count, and the question lines follow.
    m_package = {std::string(kProtocolVersion), std::to_string(m_request.restrictions.word()),
                 m_values.scale.marksLine()};
    if (!m_request.multiTest) m_package.push_back("<?>" + std::to_string(m_values.questionCount));
    m_package.insert(m_package.end(), lines.begin(), lines.end());

    // This only informs: the package is published either way.
    if (m_values.code != m_keptCode || m_values.key != m_keptKey)
        m_env.messages.info(std::string("Неверный ключ шифрования файла!"_cp));
    m_exchange->publishPackage(m_values.code, m_package);

    m_values.questionTexts.clear();
    for (const auto& plain : questionLines) {
        auto quest = TQuest::fromLine(plain);
        // A line that does not parse keeps an empty text, so questionTexts stays indexed by
        // question number.
        m_values.questionTexts.push_back(quest ? quest->Text : std::string());
    }
    m_values.sections = pool.sections;
    m_monitor->start(questionLines);
    return true;
}

void RunSession::poll() {
    // A closed run polls nothing, and the storage status is not refreshed either.
    if (m_closed) return;
    if (m_started)
        m_monitor->poll();
    else
        pollRegistrations();
    checkStorage();
}

void RunSession::protocolWritten(bool ok, const std::string& why) {
    if (ok) {
        m_protocolProblem.clear();
        return;
    }
    m_protocolProblem = std::string("Не удалось записать протокол тестирования \""_cp) +
                        m_values.crashProtocolPath + "\": " + why;
}

// The status is rebuilt from scratch on each call, and a folder whose free space cannot be read
// adds no problem.
void RunSession::checkStorage() {
    std::vector<std::string> problems;
    if (!m_protocolProblem.empty()) problems.push_back(m_protocolProblem);
    auto lowOn = [&](const std::string& folder, const char* what) {
        auto free = freeDiskBytes(folder);
        if (!free || *free >= kFreeSpaceReserve) return;
        const std::string text = std::string("Мало места на диске "_cp) + what + " \"" + folder +
                                 std::string("\": результаты могут не сохраниться"_cp);
        problems.push_back(text + std::string(" (свободно "_cp) +
                           std::to_string(*free / (1024 * 1024)) + std::string(" МБ)."_cp));
        if (m_env.errorLog) m_env.errorLog->log(text);
    };
    lowOn(m_env.exchangeDir, "каталога обмена");
    if (!m_env.dataFolder.empty()) lowOn(m_env.dataFolder, "папки данных");
    if (!m_protocolProblem.empty() && m_env.errorLog) m_env.errorLog->log(m_protocolProblem);
    std::string joined;
    // Problems are joined with single spaces; an empty list leaves the status empty.
    for (const auto& p : problems) joined += (joined.empty() ? "" : " ") + p;
    m_storageProblem = std::move(joined);
}

std::vector<std::string> RunSession::resultsReport() const {
    ResultsReportInput in;
    in.runTitle = m_request.runTitle;
    in.fullArchive = m_request.fullArchive;
    in.startStamp = m_values.startStamp;
    in.highestMark = m_values.scale.hiMark();
    in.highestPercent = m_values.scale.hiPercent();
    in.now = m_env.reportClock ? m_env.reportClock() : reportStamp();
    const ResultGrid& grid = m_monitor->grid();
    // Grid rows 1 through resultCount are read; row 0 is not a result.
    for (int row = 1; row <= grid.resultCount(); ++row)
        in.rows.push_back({grid.cell(0, row), grid.cell(2, row), grid.cell(3, row)});
    return buildResultsReport(in);
}

std::optional<std::vector<std::string>> RunSession::readStationFile(const std::string& name) {
    return m_exchange->readStationFile(name);
}

bool RunSession::grantExtraTime(const std::vector<std::string>& prefixes, int minutes) {
    // A closed run or minutes outside the allowed range give false without any box.
    if (m_closed || minutes < kMinGrantMinutes || minutes > kMaxGrantMinutes) return false;
    // The grant is built on a copy, so m_extraTime changes only after the file is written; a
    // failed write leaves the totals as they were.
    ExtraTimeGrants next = m_extraTime;
    next.code = m_values.code;
    // Totals accumulate across grants and are capped at kMaxExtraMinutes.
    auto add = [minutes](int& total) { total = std::min(total + minutes, kMaxExtraMinutes); };
    if (prefixes.empty()) add(next.all);
    // A prefix listed twice gets the minutes twice.
    for (const auto& prefix : prefixes) add(next.byPrefix[prefix]);
    if (!writeEncipheredFile(m_values.key, m_values.code, extraTimeLines(next),
                             withSlash(m_env.exchangeDir) + extraTimeName(m_values.session),
                             &m_env.messages))
        return false;
    m_extraTime = std::move(next);
    return true;
}

bool RunSession::close(bool desktopEnding) {
    // Closing again returns true without asking anything.
    if (m_closed) return true;
    if (!desktopEnding &&
        !m_env.messages.askDestructive(std::string(
            "Текущий тест будет завершен. Вы действительно хотите закрыть окно тестирования?"_cp)))
        return false;
    if (m_started) {
        auto report = resultsReport();
        // An empty report counts as stored, so a run without results drops its protocol.
        bool stored = report.empty();
        if (!stored) {
            // The protocol tells the final results before the database is
            // touched: if storing fails, it is what the next start offers.
            std::string why;
            // The run is noted in the protocol before the rewrite, just as in onGridFilled.
            if (!m_runNoted) noteCrashProtocolRun(m_values.crashProtocolPath, m_values.code);
            m_runNoted = true;
            protocolWritten(
                rewriteCrashProtocol(m_values.crashProtocolPath, report, m_protocolWritten, &why),
                why);
            stored = storeResults(report);
            // The archives are written whether or not the database took the report.
            if (m_request.fullArchive) storeWebArchive();
            if (m_request.xlsArchive) storeXlsArchive();
        }
        // The protocol stays when the results could not be stored: it is
        // offered again at the next start, so nothing is lost.
        if (stored) dropCrashProtocol(m_values.crashProtocolPath);
        // A run that was never started keeps m_resultsStored at its initial true.
        m_resultsStored = stored;
    }
    m_closed = true;
    // Stations' records of results that were not stored stay where they are:
    // a run with the same number can still collect them.
    if (!desktopEnding) m_exchange->clean(false, m_request.noDelete, !m_resultsStored);
    return true;
}

bool RunSession::storeResults(const std::vector<std::string>& report) {
    const std::string database = withSlash(m_env.dataFolder) + kResultsDatabaseName;
    // The loop retries until the write succeeds or the teacher answers No, and each failure is
    // logged before the question is asked.
    while (true) {
        std::string why;
        // When a crash protocol of this run already stored rows, they are replaced rather than
        // appended.
        const bool ok = m_storedEarlier
                            ? replaceInResultsDatabase(database, *m_storedEarlier, report, &why)
                            : appendToResultsDatabase(database, report, &why);
        if (ok) return true;
        if (m_env.errorLog)
            m_env.errorLog->log(std::string("Не удалось записать результаты в базу данных "_cp) +
                                database + ": " + why);
        if (!m_env.messages.ask(resultsNotStoredText(database, why))) return false;
    }
}

std::string resultsNotStoredText(const std::string& database, const std::string& why) {
    return std::string("Не удалось записать результаты тестирования в базу данных \""_cp) +
           database + "\": " + why +
           std::string(
               ".\r\nФайлы станций остаются в каталоге обмена, протокол тестирования — в папке данных.\r\nПовторить запись?"_cp);
}

namespace {

// Creates the last level of an archive folder when it is missing.
bool archiveFolderReady(const std::string& folder) {
    // Only the last level is created (makeDir, not makeDirs), so a missing parent folder still
    // fails.
    return dirExists(folder) || makeDir(folder);
}

WorkbookTime workbookTimeNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

void RunSession::storeWebArchive() {
    const std::string folder = withSlash(m_request.archiveDir);
    if (!archiveFolderReady(folder)) {
        m_env.messages.error(std::string("Не удалось найти или создать каталог "_cp) + folder +
                             std::string(" для сохранения отчётов."_cp));
        return;
    }
    // One time stamp serves both the analysis and the page.
    const std::string now = m_env.reportClock ? m_env.reportClock() : reportStamp();
    WebReportInput input;
    input.shortTitle = m_values.title;
    input.now = now;
    AnalysisReportInput analysis =
        analysisReportInput(m_values, m_monitor->analysis(), m_request.runTitle, now);
    analysis.statistics = m_statistics;
    input.analysis = buildAnalysisReportLines(analysis);
    input.statistics = m_statistics;
    input.participants = webParticipants(
        m_monitor->grid(), [&](const ResultEntry& entry) -> std::optional<ParticipantLog> {
            const std::string name = answerLogName(entry.data);
            auto lines = m_exchange->readStationFile(name);
            // A log that cannot be read is reported, and the callback returns nothing for that
            // participant.
            if (!lines) {
                m_env.messages.error(answerLogReadError(name));
                return std::nullopt;
            }
            PreparedLog prepared = prepareAnswerLog(*lines, entry.name, entry.data.computer);
            return ParticipantLog{prepared.pupil + " (" + prepared.computer + ")",
                                  orderByQuestionNumber(prepared.lines)};
        });
    const std::string path = folder + webReportName(m_values.startStamp);
    // m_webPage is set only when the page was saved.
    if (saveWebReport(path, buildWebReport(input), m_env.messages)) m_webPage = path;
}

void RunSession::storeXlsArchive() {
    const auto& results = m_monitor->results();
    QuestionSheetData data{m_values.title, m_monitor->analysis().questions(), results,
                           m_values.sections};
    const WorkbookTime now = workbookTimeNow();
    // The statistics workbook is written only beside a stored spreadsheet archive, and only when
    // statistics were set.
    if (auto path = srv::storeXlsArchive(m_request.xlsDir, data, now, m_env.messages)) {
        m_workbook = *path;
        if (m_statistics)
            exportStatisticsWorkbook(statisticsWorkbookName(*path), *m_statistics, m_values.title,
                                     now, m_env.messages);
    }
}

}  // namespace quizora::srv
