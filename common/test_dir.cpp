#include "test_dir.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "cp1251.h"
#include "disk_path.h"
#include "file_util.h"
#include "line_mask.h"
#include "natural_order.h"
#include "text_util.h"

namespace quizora {

namespace {

// Far above any real test; keeps a file of empty lines from turning into
// millions of records.
constexpr std::size_t kMaxQuestionLines = 200000;

std::string numberText(std::int64_t n) {
    return std::to_string(n);
}

// The bytes of dir/test.tst, or nothing after an error box. A missing file
// gives nothing with *missing set and no box, so each caller decides.
std::optional<std::string> readQuestionFile(const std::string& dir, Messages& messages,
                                            bool* missing) {
    const std::string path = withSlash(dir) + std::string(kQuestionFile);
    *missing = false;
    if (!fileExists(path)) {
        *missing = true;
        return std::nullopt;
    }
    ReadError why = ReadError::None;
    auto data = readFile(path, kMaxFileBytes, &why);
    if (!data) {
        if (why == ReadError::TooLarge)
            messages.error(std::string("Файл '"_cp) + path +
                           std::string("' слишком велик: файл вопросов не может быть больше "_cp) +
                           numberText(kMaxFileBytes / (1024 * 1024)) + std::string(" МБ."_cp));
        else
            messages.error(std::string("Не удалось прочитать файл '"_cp) + path + "'.");
        return std::nullopt;
    }
    // A final line end does not start another line.
    std::size_t lines = static_cast<std::size_t>(std::count(data->begin(), data->end(), '\n'));
    if (!data->empty() && data->back() != '\n') ++lines;
    if (lines > kMaxQuestionLines) {
        messages.error(std::string("В файле '"_cp) + path +
                       std::string("' слишком много строк: допускается не более "_cp) +
                       numberText(kMaxQuestionLines) + ".");
        return std::nullopt;
    }
    return data;
}

// A title goes on one line of test.dsc.
std::string oneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

bool malformedEntry(std::string_view text, Messages* messages) {
    if (messages)
        messages->error(std::string("Неверная информация о тесте: '"_cp) + std::string(text) +
                        "'.");
    return true;
}

}  // namespace

TestDescription parseDescription(std::string_view bytes) {
    TestDescription d;
    std::vector<std::string> lines = splitLines(bytes);
    d.title = lines.empty() ? std::string("? ") : trim(lines[0]);
    if (lines.size() >= 2) d.minutes = strToIntDef(trimView(lines[1]), kBadMinutes);
    d.minutes = std::clamp(d.minutes, kMinMinutes, kMaxMinutes);
    if (lines.size() >= 3) d.questionsToAsk = std::max(0, strToIntDef(trimView(lines[2]), 0));
    return d;
}

std::optional<TestDescription> readDescription(const std::string& dir, DescriptionError* why) {
    const std::string path = withSlash(dir) + std::string(kDescriptionFile);
    ReadError error = ReadError::None;
    auto data = readFile(path, kMaxDescriptionBytes, &error);
    if (data) return parseDescription(*data);
    if (why) {
        if (error == ReadError::TooLarge)
            *why = DescriptionError::TooLarge;
        else
            *why = pathExists(path) ? DescriptionError::Unreadable : DescriptionError::Missing;
    }
    return std::nullopt;
}

std::string descriptionErrorText(DescriptionError why) {
    switch (why) {
        case DescriptionError::TooLarge:
            return std::string("Описание теста test.dsc слишком велико"_cp);
        case DescriptionError::Unreadable:
            return std::string("Не удалось прочитать описание теста test.dsc"_cp);
        case DescriptionError::Missing:
            break;
    }
    return std::string("В каталоге нет описания теста test.dsc"_cp);
}

std::vector<TestEntry> listTests(const std::string& root) {
    const std::string base = withSlash(root);
    std::vector<TestEntry> entries;
    for (const std::string& name : listDir(base, true)) {
        if (name.empty() || name[0] == '.') continue;
        const std::string dir = base + name + "/";
        if (!fileExists(dir + std::string(kDescriptionFile))) continue;
        // An unreadable or oversized description still lists the test, with
        // the defaults of an empty file, so the teacher can see and fix it.
        TestDescription d = readDescription(dir).value_or(parseDescription(""));
        entries.push_back({d.title + " (" + name + ")",
                           static_cast<std::int64_t>(d.questionsToAsk) * 1000 + d.minutes});
    }
    // Byte order first, so that texts the natural order calls equal come
    // out the same way whatever order the folder listing had.
    std::sort(entries.begin(), entries.end(),
              [](const TestEntry& a, const TestEntry& b) { return a.text < b.text; });
    std::vector<std::string_view> texts;
    texts.reserve(entries.size());
    for (const auto& e : entries) texts.push_back(e.text);
    std::vector<TestEntry> sorted;
    sorted.reserve(entries.size());
    for (std::size_t k : naturalOrder(texts)) sorted.push_back(entries[k]);
    return sorted;
}

std::string folderOfEntry(std::string_view text, Messages* messages) {
    std::size_t open = text.rfind('(');
    if (open == std::string_view::npos || !endsWith(text, ")")) {
        malformedEntry(text, messages);
        return {};
    }
    return std::string(text.substr(open + 1, text.size() - 1 - (open + 1)));
}

std::string titleOfEntry(std::string_view text, Messages* messages) {
    std::size_t open = text.rfind('(');
    if (open == std::string_view::npos) {
        malformedEntry(text, messages);
        return {};
    }
    return std::string(text.substr(0, open));
}

bool writeNewDescription(const std::string& dir, std::string_view title, int minutes) {
    return writeFileAtomic(withSlash(dir) + std::string(kDescriptionFile),
                           joinLinesCrLf({oneLine(title), std::to_string(minutes)}));
}

bool saveDescriptionSettings(const std::string& dir, int minutes, int questionsToAsk,
                             int questionCount) {
    const std::string path = withSlash(dir) + std::string(kDescriptionFile);
    std::vector<std::string> old = splitLines(readFile(path, kMaxDescriptionBytes).value_or(""));
    std::vector<std::string> lines;
    lines.push_back(old.empty() ? std::string("Неизвестный тест"_cp) : old[0]);
    lines.push_back(std::to_string(minutes));
    if (questionsToAsk != questionCount) lines.push_back(std::to_string(questionsToAsk));
    return writeFileAtomic(path, joinLinesCrLf(lines));
}

std::optional<std::vector<TQuest>> loadQuestions(const std::string& dir, Messages& messages,
                                                 int* questionsToAsk) {
    bool missing = false;
    auto data = readQuestionFile(dir, messages, &missing);
    if (!data && !missing) return std::nullopt;

    std::vector<TQuest> questions;
    std::size_t lineCount = 0;
    if (data) {
        std::string& text = *data;
        questions.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
        // Lines are cut and unscrambled in place in the file buffer: a
        // scrambled line never holds CR or LF, so the line ends found before
        // unscrambling are the real ones.
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t lf = text.find('\n', pos);
            std::size_t end = lf == std::string::npos ? text.size() : lf;
            std::size_t cut = end;
            if (cut > pos && text[cut - 1] == '\r') --cut;
            ++lineCount;
            std::string_view line(text.data() + pos, cut - pos);
            for (std::size_t k = pos; k < cut; ++k)
                text[k] = static_cast<char>(scrambleByte(static_cast<unsigned char>(text[k])));
            auto quest = TQuest::fromLine(trimView(line));
            if (!quest) {
                messages.error(std::string("Строка "_cp) + numberText(lineCount) +
                               std::string(" файла 'test.tst' в каталоге '"_cp) + dir +
                               std::string("' содержит больше пяти ответов. Вопросы теста не "
                                           "загружены."_cp));
                return std::nullopt;
            }
            questions.push_back(std::move(*quest));
            if (lf == std::string::npos) break;
            pos = lf + 1;
        }
    }
    if (questionsToAsk && lineCount < static_cast<std::size_t>(std::max(0, *questionsToAsk)))
        *questionsToAsk = 0;
    return questions;
}

namespace {

// test.bak gets the old file's data under a second name where the disk
// allows it: nothing is copied, and test.tst stays in place until the new
// content replaces it by a rename, which leaves test.bak the old data.
// Where there are no such names (some network shares) it is a copy.
bool keepBackup(const std::string& dir, const std::string& path, const std::string& backup) {
    // Hidden, like every temporary file of ours, should it ever stay behind.
    const std::string link = withSlash(dir) + ".quizora-tmp-" + std::to_string(::getpid()) + "-bak";
    std::error_code ec;
    std::filesystem::remove(diskPath(link), ec);
    std::filesystem::create_hard_link(diskPath(path), diskPath(link), ec);
    if (!ec) {
        const bool renamed = renameFile(link, backup);
        // Left behind when test.bak already was this very file.
        std::filesystem::remove(diskPath(link), ec);
        if (renamed) return true;
    }
    return copyFile(path, backup);
}

}  // namespace

bool saveQuestions(const std::string& dir, const std::vector<TQuest>& questions,
                   Messages& messages) {
    const std::string path = withSlash(dir) + std::string(kQuestionFile);
    const std::string backup = withSlash(dir) + std::string(kBackupFile);

    std::string data;
    for (const TQuest& q : questions) {
        std::string line = q.toLine();
        scrambleInPlace(line);
        data += line;
        data += "\r\n";
    }

    // Not a rename of test.tst: it stays in place until the new content has
    // fully replaced it.
    if (fileExists(path) && !keepBackup(dir, path, backup))
        messages.error(std::string("Не удалось создать резервную копию файла '"_cp) + path + "'.");
    if (!writeFileAtomic(path, data)) {
        messages.error(std::string("Не удалось сохранить вопросы в файле '"_cp) + path +
                       std::string("'. Возможно, у вас нет прав на изменение этого файла."_cp));
        return false;
    }
    return true;
}

std::optional<std::vector<std::string>> readRawLines(const std::string& dir, Messages& messages) {
    bool missing = false;
    auto data = readQuestionFile(dir, messages, &missing);
    if (missing)
        messages.error(std::string("Файл 'test.tst' с вопросами не найден в каталоге '"_cp) + dir +
                       "'.");
    if (!data) return std::nullopt;
    return splitLines(*data);
}

std::vector<std::string> prefixWithDir(const std::string& dir,
                                       const std::vector<std::string>& lines) {
    const std::string prefix = withSlash(dir) + "|";
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const auto& line : lines) out.push_back(prefix + line);
    return out;
}

}  // namespace quizora
