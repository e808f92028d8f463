/*
 * Reads questions back from the text export format and adds them to an open test one at a time.
 * parseTextImport turns the file's dot-keyword lines into TQuest values and leaves media names as
 * they are. importQuestions then handles each question in turn: takeMedia copies its picture and
 * sound from the media folder beside the file, the QuestionConfirmation accepts, changes or
 * cancels it, and an accepted question is appended and the whole list saved before the next one.
 */
#include "transfer/text_import.h"

#include "cp1251.h"
#include "file_util.h"
#include "media_staging.h"
#include "test_dir.h"
#include "text_util.h"
#include "transfer/text_export.h"

namespace quizora::srv {

namespace {

struct DotLine {
    std::string keyword;  // lower case
    std::string first;
    std::string rest;
};

// ".answer 1 some text" -> ("answer", "1", "some text"); the line trimmed.
DotLine splitDotLine(std::string_view line) {
    // Callers pass only lines that start with "." after trimming, and substr(1) drops that dot.
    // The keyword is lowered, so ".TEXT" is read as "text".
    std::string_view t = trimView(line).substr(1);
    DotLine out;
    auto space = t.find(' ');
    out.keyword = cp1251Lower(t.substr(0, space));
    if (space == std::string_view::npos) return out;
    std::string_view values = trimView(t.substr(space + 1));
    auto gap = values.find(' ');
    out.first = std::string(values.substr(0, gap));
    if (gap != std::string_view::npos) out.rest = trim(values.substr(gap + 1));
    return out;
}

bool isDotLine(std::string_view line) {
    return startsWith(trimView(line), ".");
}

bool isQuestionLine(std::string_view line) {
    // Only this exact keyword, after trimming, starts a question; it is compared as written and
    // not lowered.
    return trimView(line) == ".question";
}

std::string withoutTrailingSlash(std::string dir) {
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    return dir;
}

// Copies a named media file from the import's media folder into the test;
// clears a name that is not a plain file name.
void takeMedia(std::string& name, const std::string& mediaFolder, const std::string& testDir,
               Messages& messages) {
    if (name.empty()) return;
    // This check comes before the media-folder test, so a name with a folder part is dropped even
    // when there is nothing to copy.
    if (!isPlainMediaName(name)) {
        messages.error(std::string("Имя файла '"_cp) + name +
                       std::string("' содержит путь к папке. Файл не скопирован, вопрос "
                                   "добавляется без него."_cp));
        name.clear();
        return;
    }
    if (mediaFolder.empty()) return;
    std::string target = withSlash(testDir) + name;
    // When the teacher keeps the existing file, the name stays in the question and refers to that
    // file.
    if (pathExists(target) &&
        !messages.askDestructive(
            std::string("Файл '"_cp) + name + std::string("' уже существует в папке '"_cp) +
            withoutTrailingSlash(testDir) + std::string("'. Заменить существующий файл?."_cp)))
        return;
    std::string source = mediaFolder + name;
    if (!copyFile(source, target))
        messages.error(std::string("Не удалось скопировать файл '"_cp) + source + "'.");
}

}  // namespace

std::vector<TQuest> parseTextImport(std::string_view bytes) {
    const std::vector<std::string> lines = splitLines(bytes);
    std::vector<TQuest> out;
    std::size_t i = 0;
    while (i < lines.size() && !isQuestionLine(lines[i])) ++i;
    while (i < lines.size()) {
        ++i;  // the ".question" line
        TQuest q;
        while (i < lines.size() && !isQuestionLine(lines[i])) {
            const std::string& line = lines[i++];
            // Outside a .text block, lines that do not start with "." are ignored.
            if (!isDotLine(line)) continue;
            DotLine dot = splitDotLine(line);
            if (dot.keyword == "text") {
                std::string text;
                bool first = true;
                // Text runs up to the next line whose first column is "." and is joined with
                // "&#&": the lines ".text", "A", "B" give "A&#&B".
                while (i < lines.size() && !startsWith(lines[i], ".")) {
                    if (!first) text += "&#&";
                    text += lines[i++];
                    first = false;
                }
                q.Text = std::move(text);
            } else if (dot.keyword == "picture") {
                q.Picture = dot.first;
            } else if (dot.keyword == "sound") {
                q.Sound = dot.first;
            } else if (dot.keyword == "type") {
                q.Kind = static_cast<std::uint8_t>(kindOfName(dot.first));
            } else if (dot.keyword == "answers") {
                int n = 0;
                // The declared count is not used. Up to kMaxAnswers consecutive ".answer" lines
                // are read, and the first other dot line is left for the outer loop.
                while (n < kMaxAnswers && i < lines.size() && startsWith(lines[i], ".")) {
                    DotLine answer = splitDotLine(lines[i]);
                    if (answer.keyword != "answer") break;
                    // An answer is marked right only when its first value is exactly "1".
                    q.Right[n] = answer.first == "1" ? 1 : 0;
                    q.Answer[n] = answer.rest;
                    ++n;
                    ++i;
                }
                q.Count = n;
            }
        }
        // Every ".question" line yields one question, even when no lines follow it.
        out.push_back(std::move(q));
    }
    return out;
}

std::string importTitleOf(std::string_view entryText) {
    auto bracket = entryText.rfind('(');
    return trim(bracket == std::string_view::npos ? entryText : entryText.substr(0, bracket));
}

bool askImportInto(std::string_view entryText, Messages& messages) {
    return messages.ask(std::string("Новые вопросы будут добавлены к текущему тесту '"_cp) +
                        importTitleOf(entryText) + "'.");
}

ImportResult importQuestions(const std::string& file, const std::string& testDir,
                             std::vector<TQuest>& questions, QuestionConfirmation& confirmation,
                             Messages& messages, ImportEvents* events) {
    ImportResult result;
    ReadError why = ReadError::None;
    auto bytes = readFile(file, kMaxImportFileBytes, &why);
    if (!bytes) {
        messages.error(why == ReadError::TooLarge
                           ? std::string("Файл '"_cp) + file +
                                 std::string("' слишком велик для импорта вопросов."_cp)
                           : std::string("Не удалось прочитать файл '"_cp) + file + "'.");
        return result;
    }
    result.read = true;
    std::string folder = mediaFolderOf(file);
    // With no media folder beside the file, takeMedia copies nothing and keeps plain names as they
    // are.
    const std::string mediaFolder = dirExists(folder) ? withSlash(folder) : std::string();

    for (TQuest& q : parseTextImport(*bytes)) {
        // Media are copied before confirmation, so the question's files are already in testDir
        // when it is shown, and they stay there if it is cancelled.
        takeMedia(q.Picture, mediaFolder, testDir, messages);
        takeMedia(q.Sound, mediaFolder, testDir, messages);
        auto confirmed = confirmation.confirm(q, testDir);
        if (!confirmed) {
            ++result.cancelled;
            continue;
        }
        questions.push_back(std::move(*confirmed));
        // The whole list is saved after each question, so questions added before a failed save
        // remain in the file.
        if (!saveQuestions(testDir, questions, messages)) {
            // The list and the file must not part: the unsaved question goes.
            questions.pop_back();
            break;
        }
        ++result.added;
        // The index is the added question's position at the end of the list.
        if (events) events->questionAdded(questions.size() - 1);
    }
    return result;
}

}  // namespace quizora::srv
