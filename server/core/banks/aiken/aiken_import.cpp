/*
 * Reads an Aiken file into bank questions: the bytes are converted to UTF-8, then read line by
 * line with blank lines ignored. Question lines gather in one pending record, option lines join it
 * once it has text, and an ANSWER line or the next question's text hands the record to finish.
 * finish checks it, maps it through mapChoice and files it as a question or as a skip with a
 * reason. A file that yields no question is refused with an error naming the first skip.
 */
#include "banks/aiken/aiken_import.h"

#include "banks/bank_mapping.h"
#include "banks/bank_text.h"
#include "cp1251.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// "A) text" / "A. text": the letter and the text; nothing otherwise.
bool optionLine(std::string_view line, char& letter, std::string_view& text) {
    // Only an upper-case letter opens an option, and the separator must be followed by a space, a
    // tab or the end: "A) Paris" gives 'A' and "Paris", while "A.B" is no option.
    if (line.size() < 2 || line[0] < 'A' || line[0] > 'Z') return false;
    if (line[1] != ')' && line[1] != '.') return false;
    if (line.size() > 2 && line[2] != ' ' && line[2] != '\t') return false;
    letter = line[0];
    text = trimView(line.substr(2));
    return true;
}

// "ANSWER: X" (the keyword in any case): the letter, or 0 for none.
bool answerLine(std::string_view line, char& letter) {
    if (line.size() < 7) return false;
    std::string head(line.substr(0, 7));
    for (char& c : head)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (head != "ANSWER:") return false;
    const std::string_view rest = trimView(line.substr(7));
    // A letter counts only when the rest is a single character: "answer: b" gives 'B', and
    // "ANSWER: AB" gives 0, which no option matches; true is still returned, so the line still
    // ends the question.
    letter = rest.size() == 1 ? rest[0] : 0;
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    return true;
}

struct Pending {
    int number = 0;
    std::vector<std::string> text;  // UTF-8 lines
    std::vector<std::pair<char, std::string>> options;
};

}  // namespace

BankRead readAiken(std::string_view bytes, std::optional<BankEncoding> encoding) {
    BankRead read;
    std::string utf8;
    if (!bankTextToUtf8(bytes, encoding, utf8, read.error)) {
        read.badEncoding = true;
        return read;
    }
    int number = 0;
    Pending q;

    auto titleOf = [](const Pending& p) {
        BankText bt;
        return quoted(bt.oneLine(p.text.empty() ? std::string() : p.text.front()));
    };
    // An empty record is passed over, so the end of input right after an ANSWER line adds nothing.
    // Checks run in order: options present, ANSWER line seen, answer letter among the options.
    // Each option with that letter weighs 100, the others 0.
    auto finish = [&](char answer, bool hasAnswerLine) {
        if (q.text.empty() && q.options.empty()) return;
        BankQuestion out;
        out.number = q.number;
        out.title = titleOf(q);
        std::string reason;
        BankText bt;
        std::string joined;
        for (const auto& l : q.text) joined += (joined.empty() ? "" : "\n") + l;
        out.quest.Text = bt.plain(joined);
        std::vector<BankAnswer> answers;
        bool found = false;
        for (const auto& [letter, text] : q.options) {
            found = found || letter == answer;
            answers.push_back({bt.plain(text), letter == answer ? 100.0 : 0.0});
        }
        bool ok = false;
        if (q.options.empty()) {
            reason = std::string("нет вариантов ответа"_cp);
        } else if (!hasAnswerLine) {
            reason = std::string("нет строки «ANSWER:»"_cp);
        } else if (!found) {
            reason = std::string("в строке «ANSWER:» нет буквы одного из вариантов"_cp);
        } else {
            ok = mapChoice(std::move(answers), true, out.quest, out.notes, reason);
        }
        bt.addNotes(out.notes);
        if (ok && !finishText(out.quest, out.notes)) {
            ok = false;
            reason = std::string("нет текста вопроса"_cp);
        }
        if (ok)
            read.questions.push_back(std::move(out));
        else
            read.skipped.push_back({out.number, out.title, reason});
        q = Pending{};
    };

    for (const std::string& raw : splitLines(utf8)) {
        const std::string_view line = trimView(raw);
        if (line.empty()) continue;
        char letter = 0;
        std::string_view text;
        if (answerLine(line, letter)) {
            if (q.number == 0) q.number = ++number;
            finish(letter, true);
            continue;
        }
        // Options are taken only once the question has text, so an "A) ..." line that opens a
        // question belongs to its text.
        if (!q.text.empty() && optionLine(line, letter, text)) {
            q.options.emplace_back(letter, std::string(text));
            continue;
        }
        // A text line after options: the previous question ended without
        // its answer.
        if (!q.options.empty()) finish(0, false);
        if (q.number == 0) q.number = ++number;
        q.text.emplace_back(line);
    }
    // A question still open at the end lacks its ANSWER line and is skipped.
    finish(0, false);
    if (read.questions.empty()) {
        read.error = std::string(
            "в файле нет ни одного вопроса в формате Aiken (текст вопроса, варианты «A) …» "
            "и строка «ANSWER: A»)"_cp);
        if (!read.skipped.empty())
            read.error += std::string("; вопрос "_cp) + std::to_string(read.skipped[0].number) +
                          " " + read.skipped[0].title + ": " + read.skipped[0].reason;
        // Skips are dropped because the whole file is refused; only the first one reaches the
        // error text.
        read.skipped.clear();
    }
    return read;
}

}  // namespace quizora::srv
