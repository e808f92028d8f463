/*
 * Builds a bank file from session lines. collectBankSource parses each scrambled line into a
 * question and gathers its picture and sound bytes under the names they will be written with. The
 * Moodle or QTI writer then turns that source into bytes while filling a report of what it could
 * not carry, and exportBank writes the file with writeFileAtomic and shows the report. The
 * remaining helpers give clamped answer counts, image tests by extension, matching pairs split at
 * the line-break mark, and the spellings a typed answer may take.
 */
#include "banks/bank_export.h"

#include <algorithm>

#include "banks/moodle/moodle_xml_export.h"
#include "banks/qti/qti_export.h"
#include "cp1251.h"
#include "file_util.h"
#include "line_mask.h"
#include "media_staging.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// Marks inside answer texts: the separator between the two sides of a matching pair, the separator
// between alternatives, and an optional space.
constexpr std::string_view kLineBreak = "&#&";
constexpr std::string_view kAlternative = "$%$";
constexpr std::string_view kOptionalSpace = "\\_";

std::string fileNameOf(std::string_view file) {
    auto slash = file.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? file : file.substr(slash + 1));
}

// Every spelling of one alternative with its optional spaces taken or not.
void expandOptional(std::string_view alt, std::vector<std::string>& out) {
    // Starts with one empty form; each optional space doubles the forms, one copy with a space and
    // one without. For "a\_b" the forms go {"a"}, then {"a ", "a"}, then {"a b", "ab"}; n optional
    // spaces give 2^n forms.
    std::vector<std::string> forms{""};
    std::size_t at = 0;
    while (true) {
        const auto token = alt.find(kOptionalSpace, at);
        const std::string_view piece =
            alt.substr(at, token == std::string_view::npos ? std::string_view::npos : token - at);
        for (auto& f : forms) f += piece;
        if (token == std::string_view::npos) break;
        const std::size_t n = forms.size();
        for (std::size_t i = 0; i < n; ++i) {
            forms.push_back(forms[i]);
            forms[i] += ' ';
        }
        at = token + kOptionalSpace.size();
    }
    for (auto& f : forms) out.push_back(std::move(f));
}

}  // namespace

void BankExportReport::note(std::size_t question, std::string_view text) {
    notes.push_back(std::string("Вопрос "_cp) + std::to_string(question) + ": " +
                    std::string(text) + ".");
}

std::optional<BankExportFormat> bankExportFormatOf(std::string_view file) {
    const std::string lower = cp1251Lower(fileNameOf(file));
    if (endsWith(lower, ".zip")) return BankExportFormat::Qti;
    if (endsWith(lower, ".moodle.xml")) return BankExportFormat::Moodle;
    return std::nullopt;
}

std::optional<BankExportFormat> bankExportFormatNamed(std::string_view name) {
    if (name == "moodle") return BankExportFormat::Moodle;
    if (name == "qti") return BankExportFormat::Qti;
    return std::nullopt;
}

std::string_view bankExportFormatTitle(BankExportFormat format) {
    return format == BankExportFormat::Moodle ? "Moodle XML" : "IMS QTI 2.1";
}

int answerCount(const TQuest& q) {
    // Clamps Count to 0..kMaxAnswers, so a negative count reads as no answers.
    return q.Count < 0 ? 0 : (q.Count > kMaxAnswers ? kMaxAnswers : q.Count);
}

bool isImageName(std::string_view name) {
    const std::string lower = cp1251Lower(name);
    for (std::string_view ext : {".bmp", ".jpg", ".jpeg", ".gif", ".png"})
        if (endsWith(lower, ext)) return true;
    return false;
}

MatchPair splitPair(std::string_view answer) {
    const auto mark = answer.find(kLineBreak);
    if (mark == std::string_view::npos) return {std::string(answer), {}};
    return {std::string(answer.substr(0, mark)),
            std::string(answer.substr(mark + kLineBreak.size()))};
}

std::vector<std::string> typedSpellings(std::string_view answer, bool& tooManyOptional) {
    std::vector<std::string> out;
    std::size_t at = 0;
    // The loop runs while at is within the text, so a trailing empty alternative is still seen;
    // after the last piece at passes the end. An empty answer yields no spellings, and empty
    // alternatives are skipped.
    while (at <= answer.size()) {
        auto sep = answer.find(kAlternative, at);
        if (sep == std::string_view::npos) sep = answer.size();
        std::string alt = trim(replaceAll(answer.substr(at, sep - at), "\\|", "|"));
        at = sep + kAlternative.size();
        if (alt.empty()) continue;
        int optional = 0;
        for (auto p = alt.find(kOptionalSpace); p != std::string::npos;
             p = alt.find(kOptionalSpace, p + kOptionalSpace.size()))
            ++optional;
        // With more than kMaxOptionalSpaces optional spaces (over 8 forms) only the spaced form is
        // kept, and the caller is told through tooManyOptional.
        if (optional > kMaxOptionalSpaces) {
            tooManyOptional = true;
            out.push_back(replaceAll(alt, kOptionalSpace, " "));
        } else {
            expandOptional(alt, out);
        }
    }
    return out;
}

void noteCommon(std::size_t number, const TQuest& q, BankExportReport& report) {
    // A question counts as using variables when its text has a variables section or a "%%" mark.
    if (!variablesSection(q.Text).empty() || q.Text.find("%%") != std::string::npos)
        report.note(number,
                    "переменные вопроса не подставляются, вопрос передан с текстом как есть"_cp);
}

BankSource collectBankSource(const std::string& title, const std::vector<std::string>& lines,
                             bool multiTest, BankExportReport& report) {
    BankSource source;
    source.title = title;
    std::map<std::string, int> dirNumbers;
    for (const std::string& raw : lines) {
        std::string_view line = trimView(raw);
        if (line.empty() || startsWith(line, kGroupMarker)) continue;
        const auto bar = line.find('|');
        // The directory is the part before the first '|'; a line without one has no directory and
        // is read whole as the scrambled question.
        const std::string dir =
            bar == std::string_view::npos ? "" : std::string(line.substr(0, bar));
        const std::string_view scrambled =
            bar == std::string_view::npos ? line : line.substr(bar + 1);
        auto quest = TQuest::fromLine(trim(unscrambleLine(scrambled)));
        // A line that does not parse is passed over without taking a number, so the numbers in
        // notes follow the questions actually exported.
        if (!quest) continue;
        const std::size_t number = source.questions.size() + 1;

        std::string prefix;
        if (multiTest) {
            // In a multi-test each distinct directory gets an index in order of first appearance
            // (0, 1, ...), and its media are renamed "0_pic.png", "1_pic.png", so equal names from
            // different tests stay apart in the media map.
            auto [it, added] = dirNumbers.emplace(dir, static_cast<int>(dirNumbers.size()));
            prefix = std::to_string(it->second) + "_";
        }
        for (std::string* name : {&quest->Picture, &quest->Sound}) {
            if (name->empty()) continue;
            const std::string original = *name;
            std::optional<std::string> bytes;
            // Only a plain name is read, from the question's directory; anything else counts as
            // not found, is noted and cleared from the question.
            if (isPlainMediaName(original))
                bytes = readFile((dir.empty() ? "" : withSlash(dir)) + original);
            if (!bytes) {
                report.note(number, std::string("файл '"_cp) + original +
                                        std::string("' не найден в папке теста и не передан"_cp));
                name->clear();
                continue;
            }
            *name = prefix + original;
            source.media.emplace(*name, std::move(*bytes));
        }
        source.questions.push_back(std::move(*quest));
    }
    return source;
}

bool exportBank(const std::string& file, BankExportFormat format, const std::string& title,
                const std::vector<std::string>& lines, bool multiTest, Messages& messages,
                bool showSuccess) {
    BankExportReport report;
    const BankSource source = collectBankSource(title, lines, multiTest, report);
    std::string bytes;
    try {
        // A length_error from the writer means the result is too large for one package; the file
        // is then left unwritten.
        bytes = format == BankExportFormat::Moodle ? formatMoodleXml(source, report)
                                                   : buildQtiPackage(source, report);
    } catch (const std::length_error&) {
        messages.error(std::string("Тест слишком велик для одного пакета: '"_cp) + file + "'.");
        return false;
    }
    if (!writeFileAtomic(file, bytes)) {
        messages.error(std::string("Не удалось сохранить файл '"_cp) + file + "'.");
        return false;
    }
    if (!report.notes.empty()) {
        std::string text = std::string("Не всё удалось передать в формат "_cp) +
                           std::string(bankExportFormatTitle(format)) + ":\r\n";
        // At most kBankExportBoxLines notes are listed: with 45 notes, 30 appear and the remaining
        // 15 are only counted.
        const std::size_t shown = std::min(report.notes.size(), kBankExportBoxLines);
        for (std::size_t i = 0; i < shown; ++i) text += "\r\n" + report.notes[i];
        if (shown < report.notes.size())
            text += std::string("\r\n... и ещё замечаний: "_cp) +
                    std::to_string(report.notes.size() - shown);
        messages.warning(text);
    }
    if (showSuccess)
        messages.info(std::string("Файл "_cp) + fileNameOf(file) + std::string(" в формате "_cp) +
                      std::string(bankExportFormatTitle(format)) +
                      std::string(" успешно сохранён."_cp));
    return true;
}

}  // namespace quizora::srv
