/*
 * Imports questions from a bank file into a test. importBank reads the file under a size cap and
 * picks a format, either the given one or bankFormatOf's guess from the extension and then the
 * content. Text files go to importQuestions and other formats to readBank's per-format readers.
 * Each question read then has its media placed in the test folder, is checked and confirmed, and
 * is appended and saved either one by one or once at the end. Files written for a question that is
 * not kept are removed, and a warning box lists what was skipped and what changed.
 */
#include "banks/bank_import.h"

#include <algorithm>

#include "banks/aiken/aiken_import.h"
#include "banks/bank_mapping.h"
#include "banks/gift/gift_import.h"
#include "banks/moodle/moodle_xml_import.h"
#include "banks/qti/qti_import.h"
#include "cp1251.h"
#include "file_util.h"
#include "media_staging.h"
#include "test_dir.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// Gives the lower-cased extension of the last path component, with its dot: "dir/Bank.Moodle.XML"
// gives ".xml", and a name without a dot gives "".
std::string extensionOf(std::string_view name) {
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : cp1251Lower(name.substr(dot));
}

std::string fileNameOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A picture of the bank in the test folder: the same content under its
// name is reused; another file of that name is kept and the picture gets
// a free name beside it. Returns the name used, or "" when nothing could
// be written; created collects the files this import wrote.
std::string placeMedia(const std::string& testDir, const BankMedia& media,
                       std::vector<std::string>& created) {
    // Names are tried in order: the given one, then base_2 up to base_999 with the same extension,
    // so if "pic.png" holds other bytes, "pic_2.png" is tried next. An existing file is reused
    // only when its bytes equal the picture's; a failed write or running out of names gives "".
    if (!isPlainMediaName(media.name)) return {};
    const std::string dir = withSlash(testDir);
    const auto dot = media.name.rfind('.');
    const std::string base = dot == std::string::npos ? media.name : media.name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : media.name.substr(dot);
    for (int k = 1; k < 1000; ++k) {
        const std::string name = k == 1 ? media.name : base + "_" + std::to_string(k) + ext;
        const std::string path = dir + name;
        if (pathExists(path)) {
            const auto existing = readFile(path, media.bytes.size() + 1);
            if (existing && *existing == media.bytes) return name;
            continue;
        }
        if (!writeFileAtomic(path, media.bytes)) return {};
        created.push_back(path);
        return name;
    }
    return {};
}

// With a number above 0 the title follows the number and is kept as is when it already opens with
// a guillemet, so quoted titles are not quoted twice; otherwise the title is quoted. An entry with
// neither a number nor a title gets a placeholder.
std::string entryLabel(int number, const std::string& title) {
    std::string out =
        number > 0 ? std::string("вопрос "_cp) + std::to_string(number) + " " : std::string();
    if (!title.empty()) out += number > 0 && startsWith(title, "«"_cp) ? title : quoted(title);
    if (number <= 0 && title.empty()) out += std::string("без названия"_cp);
    return out;
}

std::string joinNotes(const std::vector<std::string>& notes) {
    std::string out;
    for (const auto& n : notes) out += (out.empty() ? "" : "; ") + n;
    return out;
}

}  // namespace

std::optional<BankFormat> bankFormatOfName(std::string_view name) {
    if (name == "moodle") return BankFormat::Moodle;
    if (name == "gift") return BankFormat::Gift;
    if (name == "aiken") return BankFormat::Aiken;
    if (name == "qti") return BankFormat::Qti;
    if (name == "text") return BankFormat::Text;
    return std::nullopt;
}

// The extension decides first; only an unknown extension leads to a look at the bytes.
BankFormat bankFormatOf(std::string_view fileName, std::string_view bytes) {
    const std::string ext = extensionOf(fileName);
    if (ext == ".xml") return BankFormat::Moodle;
    if (ext == ".gift") return BankFormat::Gift;
    if (ext == ".aiken") return BankFormat::Aiken;
    if (ext == ".zip") return BankFormat::Qti;
    if (startsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // A UTF-16 text is told by what it says, not by its bytes.
    std::string decoded;
    std::string ignored;
    // A text that starts with a UTF-16 byte order mark is decoded, so the checks below see
    // characters; if decoding fails the raw bytes are kept.
    if ((startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF")) &&
        bankTextToUtf8(bytes, std::nullopt, decoded, ignored))
        bytes = decoded;
    // Only the first 64 bytes, trimmed, are checked for an XML start.
    const std::string_view head = trimView(bytes.substr(0, 64));
    if (startsWith(head, "<?xml") || startsWith(head, "<quiz")) return BankFormat::Moodle;
    if (startsWith(bytes, "PK\x03\x04")) return BankFormat::Qti;
    bool aiken = false;
    bool braces = false;
    for (const std::string& line : splitLines(bytes)) {
        const std::string_view t = trimView(line);
        // A ".question" line settles on the text format at once. Otherwise any line starting with
        // "answer:" in any case means Aiken, which wins over a brace that means GIFT, and "//"
        // comment lines count for neither.
        if (t == ".question") return BankFormat::Text;
        if (startsWith(t, "//")) continue;
        if (t.size() >= 7 && cp1251Lower(t.substr(0, 7)) == "answer:") aiken = true;
        if (t.find('{') != std::string_view::npos) braces = true;
    }
    if (aiken) return BankFormat::Aiken;
    if (braces) return BankFormat::Gift;
    return BankFormat::Text;
}

BankRead readBank(BankFormat format, std::string_view bytes, std::optional<BankEncoding> encoding) {
    switch (format) {
        case BankFormat::Moodle:
            return readMoodleXml(bytes);
        case BankFormat::Gift:
            return readGift(bytes, encoding);
        case BankFormat::Aiken:
            return readAiken(bytes, encoding);
        case BankFormat::Qti:
            return readQtiPackage(bytes);
        case BankFormat::Text:
            break;
    }
    BankRead read;
    read.error = std::string("этот формат здесь не читается"_cp);
    return read;
}

BankImportResult importBank(const std::string& file, std::optional<BankFormat> format,
                            const std::string& testDir, std::vector<TQuest>& questions,
                            QuestionConfirmation& confirmation, Messages& messages,
                            ImportEvents* events, BankSaving saving,
                            std::optional<BankEncoding> encoding) {
    BankImportResult result;
    ReadError why = ReadError::None;
    const auto bytes = readFile(file, kMaxBankFileBytes, &why);
    if (!bytes) {
        messages.error(
            why == ReadError::TooLarge
                ? std::string("Файл '"_cp) + file +
                      std::string("' слишком велик для импорта вопросов (больше 64 МБ)."_cp)
                : std::string("Не удалось прочитать файл '"_cp) + file + "'.");
        return result;
    }
    // A format given by the caller skips the guess.
    const BankFormat chosen = format ? *format : bankFormatOf(file, *bytes);
    if (chosen == BankFormat::Text) {
        const ImportResult text =
            importQuestions(file, testDir, questions, confirmation, messages, events);
        result.read = text.read;
        result.added = text.added;
        result.cancelled = text.cancelled;
        return result;
    }
    BankRead read = readBank(chosen, *bytes, encoding);
    // A read error refuses the whole file; badEncoding is passed up with the result.
    if (!read.error.empty()) {
        result.badEncoding = read.badEncoding;
        messages.error(std::string("Не удалось прочитать вопросы из файла '"_cp) +
                       fileNameOf(file) + "': " + read.error + ".");
        return result;
    }
    result.read = true;
    if (read.questions.empty() && read.skipped.empty()) {
        messages.info(std::string("В файле '"_cp) + fileNameOf(file) +
                      std::string("' не найдено ни одного вопроса."_cp));
        return result;
    }

    std::vector<std::string> changed;
    const std::size_t before = questions.size();
    std::vector<std::string> createdByAll;
    for (BankQuestion& bq : read.questions) {
        std::vector<std::string> created;
        for (const BankMedia& media : bq.media) {
            const std::string name = placeMedia(testDir, media, created);
            // Picture and Sound fields that named this media take the name it was written under,
            // or are emptied when placing failed, which is also noted.
            for (std::string* field : {&bq.quest.Picture, &bq.quest.Sound}) {
                if (*field != media.name) continue;
                *field = name;  // a free name beside another file, or none
            }
            if (name.empty())
                bq.notes.push_back(std::string("файл "_cp) + media.name +
                                   std::string(" не удалось записать в папку теста"_cp));
        }
        // A question whose text is only "_" and that has no picture is skipped, and the files just
        // written for it are removed.
        if (trimView(bq.quest.Text) == "_" && bq.quest.Picture.empty()) {
            for (const auto& path : created) removeFile(path);
            read.skipped.push_back({bq.number, bq.title, std::string("нет текста вопроса"_cp)});
            continue;
        }
        auto confirmed = confirmation.confirm(bq.quest, testDir);
        if (!confirmed) {
            // Pictures written for a question the teacher did not take go.
            for (const auto& path : created) removeFile(path);
            ++result.cancelled;
            continue;
        }
        questions.push_back(std::move(*confirmed));
        // With per-question saving, a failed save takes the question back out, removes its files
        // and ends the loop; questions after it are neither added nor counted.
        if (saving == BankSaving::EachQuestion && !saveQuestions(testDir, questions, messages)) {
            // The list and the file must not part: the unsaved question goes.
            questions.pop_back();
            for (const auto& path : created) removeFile(path);
            break;
        }
        createdByAll.insert(createdByAll.end(), created.begin(), created.end());
        ++result.added;
        if (!bq.notes.empty()) {
            ++result.changed;
            changed.push_back("  " + entryLabel(bq.number, bq.title) + ": " + joinNotes(bq.notes));
        }
        if (events) events->questionAdded(questions.size() - 1);
    }

    // A failed save at the end restores the list to its earlier size and removes every file this
    // import wrote, so nothing counts as added.
    if (saving == BankSaving::AtEnd && result.added > 0 &&
        !saveQuestions(testDir, questions, messages)) {
        questions.resize(before);
        for (const auto& path : createdByAll) removeFile(path);
        result.added = 0;
        result.changed = 0;
        changed.clear();
    }

    // Only skips with a number above 0 count as not transferred; unnumbered ones still appear in
    // the report.
    result.skipped = static_cast<int>(std::count_if(
        read.skipped.begin(), read.skipped.end(), [](const BankSkip& s) { return s.number > 0; }));
    if (!read.skipped.empty()) {
        result.report.push_back(std::string("Не перенесены:"_cp));
        for (const BankSkip& s : read.skipped)
            result.report.push_back("  " + entryLabel(s.number, s.title) + ": " + s.reason);
    }
    if (!changed.empty()) {
        result.report.push_back(std::string("Перенесены с изменениями:"_cp));
        result.report.insert(result.report.end(), changed.begin(), changed.end());
    }
    if (!result.report.empty()) {
        std::string text = std::string("Импорт из файла '"_cp) + fileNameOf(file) +
                           std::string("': добавлено вопросов: "_cp) +
                           std::to_string(result.added) + std::string(", не перенесено: "_cp) +
                           std::to_string(result.skipped) + ".\n\n";
        // The box shows at most kBankReportBoxLines report lines and counts the rest.
        for (std::size_t i = 0; i < result.report.size() && i < kBankReportBoxLines; ++i)
            text += result.report[i] + "\n";
        if (result.report.size() > kBankReportBoxLines)
            text += std::string("... и ещё строк: "_cp) +
                    std::to_string(result.report.size() - kBankReportBoxLines) + "\n";
        messages.warning(text);
    }
    return result;
}

}  // namespace quizora::srv
