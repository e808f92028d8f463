/*
 * Rebuilds a run's item statistics from files alone. The answer logs of one session are read and
 * deciphered once and kept by name. Question texts are gathered from the package first and from
 * the logs second. stats.start receives the question lists, and refresh is then fed the same log
 * texts through a lookup callback.
 */
#include "stats/folder_statistics.h"

#include <algorithm>
#include <map>
#include <set>

#include "exchange_names.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "line_mask.h"
#include "markup.h"
#include "quest.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// Gives nothing when the file cannot be read within kMaxRecordBytes or does not decipher cleanly,
// so such files simply drop out.
std::optional<std::string> readStationText(const std::string& path) {
    auto image = readFile(path, kMaxRecordBytes);
    if (!image) return std::nullopt;
    std::string text;
    if (decipherText(std::move(*image), {}, true, text) != CipherRead::Ok) return std::nullopt;
    return text;
}

// "i.text" lines by their number i.
void addNumbered(std::map<int, std::string>& out, std::string_view line) {
    if (line.empty() || !isDigit(line[0])) return;
    const NumberPrefix split = splitNumberPrefix(line);
    // Numbers above 100000 are refused because the highest number sizes the question vectors in
    // folderStatistics.
    if (split.number < 0 || split.number > 100000) return;
    // try_emplace keeps the first line seen for a number and ignores later duplicates.
    out.try_emplace(split.number, std::string(line));
}

}  // namespace

std::vector<int> logSessions(const std::string& dir) {
    std::set<int> sessions;
    for (const auto& f : listStampedFiles(withSlash(dir), [](std::string_view name) {
             return name.find(kLogKind) != std::string_view::npos;
         })) {
        // Takes the text after the last kind mark up to the first dot, which must be all digits;
        // "12" gives session 12. isRunFileOfKind then confirms the whole name, and the set drops
        // repeats and sorts.
        std::string_view rest =
            std::string_view(f.name).substr(f.name.rfind(kLogKind) + kLogKind.size());
        const std::string_view number = rest.substr(0, rest.find('.'));
        if (number.empty() || !std::all_of(number.begin(), number.end(), isDigit)) continue;
        const int n = strToIntDef(std::string(number), -1);
        if (n >= 0 && isRunFileOfKind(f.name, kLogKind, n)) sessions.insert(n);
    }
    return {sessions.begin(), sessions.end()};
}

int folderStatistics(const std::string& dirArg, int session, RunStatistics& stats) {
    const std::string dir = withSlash(dirArg);
    const RunLogs logs = listRunLogs(dir, session);
    std::map<std::string, std::string> texts;
    for (const auto& log : logs.logs)
        if (auto text = readStationText(dir + log.name)) texts.emplace(log.name, std::move(*text));

    // The package names every question with its kind and options; the logs
    // only those somebody answered.
    std::map<int, std::string> questionLines;
    if (auto package = readStationText(dir + packageName(session)))
        for (std::string_view line : cipherLines(*package))
            if (auto quest = TQuest::fromLine(trim(unscrambleLine(line))))
                addNumbered(questionLines, trim(unscrambleLine(line)));
    std::map<int, std::string> questionTexts;
    for (const auto& [number, line] : questionLines)
        if (auto quest = TQuest::fromLine(line)) questionTexts.emplace(number, quest->Text);
    for (const auto& [name, text] : texts) {
        const auto lines = cipherLines(text);
        // Log lines from the third on are scanned and indented lines are skipped. Because the
        // package filled questionTexts first and nothing is overwritten, a package text wins over
        // a log line, and among logs the first by name wins.
        for (std::size_t i = 2; i < lines.size(); ++i)
            if (!startsWith(lines[i], "  ")) addNumbered(questionTexts, lines[i]);
    }
    // Numbers are 0-based indices: with numbers 0, 1 and 4 the lists hold 5 entries, and the gaps
    // stay empty strings.
    const int count = questionTexts.empty() ? 0 : questionTexts.rbegin()->first + 1;
    std::vector<std::string> textList(static_cast<std::size_t>(count));
    std::vector<std::string> lineList(static_cast<std::size_t>(count));
    for (auto& [number, text] : questionTexts) textList[static_cast<std::size_t>(number)] = text;
    for (auto& [number, line] : questionLines)
        if (number < count) lineList[static_cast<std::size_t>(number)] = line;
    stats.start(textList, lineList);
    stats.refresh(logs.logs, logs.listedAfter,
                  [&](const StampedFile& log) -> std::optional<std::string> {
                      auto it = texts.find(log.name);
                      if (it == texts.end()) return std::nullopt;
                      return it->second;
                  });
    // Counts the logs that were read and deciphered, not every listed log.
    return static_cast<int>(texts.size());
}

}  // namespace quizora::srv
