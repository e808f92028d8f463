/*
 * Reads a GIFT question bank into BankQuestion entries and skipped-item reports. readGift first
 * turns the bytes into UTF-8, then splitBlocks cuts the text into blocks at blank lines outside
 * braces, checking that the braces pair. A leading $CATEGORY line is reported as skipped and cut
 * from its block. parseBlock splits each block into title, [format], the text before and after the
 * answer block, and the block's body. readQuestion picks the question kind from that body and
 * hands the answers to the shared map functions, with one BankText per question gathering the
 * conversion notes.
 */
#include "banks/gift/gift_import.h"

#include <cstdio>
#include <cstdlib>

#include "banks/bank_mapping.h"
#include "banks/bank_text.h"
#include "cp1251.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// Shown where the answer block stood inside a missing-word question.
constexpr std::string_view kGap = "_____";

// These are the characters GIFT gives a meaning to; a backslash before any of them makes it
// literal in unescape.
bool isSpecial(char c) {
    return c == '~' || c == '=' || c == '#' || c == '{' || c == '}' || c == ':' || c == '\\';
}

// Position of the first c at or after from that is not escaped.
std::size_t findPlain(std::string_view s, char c, std::size_t from = 0) {
    // A backslash skips the character after it, whatever it is. So searching "a\=b=c" for '='
    // finds index 4, not the escaped one at index 2.
    for (std::size_t i = from; i < s.size(); ++i) {
        if (s[i] == '\\') {
            ++i;
            continue;
        }
        if (s[i] == c) return i;
    }
    return std::string_view::npos;
}

// The text with its escapes resolved: "\n" a line break, "\x" for a
// special x the character itself.
std::string unescape(std::string_view s) {
    // A backslash before any other character, or at the very end, is kept as it stands. So "a\qb"
    // is unchanged, "\{" gives "{" and "\n" gives a real line break.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            if (s[i + 1] == 'n') {
                out += '\n';
                ++i;
                continue;
            }
            if (isSpecial(s[i + 1])) {
                out += s[++i];
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// firstLine is the 1-based file line of the first line kept in the block; text holds the raw,
// still-escaped lines.
struct Block {
    int firstLine = 0;
    std::string text;  // lines joined with "\n"
};

// Splits the file into question blocks at blank lines outside braces and
// drops comment lines; reports the first brace that does not pair.
bool splitBlocks(std::string_view text, std::vector<Block>& blocks, std::string& error) {
    const std::vector<std::string> lines = splitLines(text);
    // depth is only ever 0 or 1 because blocks do not nest. A blank line inside braces therefore
    // stays part of the block instead of ending it.
    int depth = 0;
    int openLine = 0;
    Block current;
    // Blocks that are only whitespace are dropped. current is reset because a moved-from string is
    // valid but not guaranteed to be empty.
    auto finish = [&] {
        if (!trimView(current.text).empty()) blocks.push_back(std::move(current));
        current = Block{};
    };
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        const int lineNo = static_cast<int>(n) + 1;
        const std::string_view trimmed = trimView(line);
        // A comment line is dropped even inside braces. It neither ends a block nor has its braces
        // counted.
        if (startsWith(trimmed, "//")) continue;
        if (trimmed.empty()) {
            if (depth == 0) finish();
            continue;
        }
        // Each backslash skips the next character, so "\{" and "\}" never change depth. This
        // matches how findPlain reads the same text later.
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\') {
                ++i;
            } else if (line[i] == '{') {
                if (depth > 0) {
                    // Blocks do not nest: the earlier one was left open.
                    error = std::string("фигурная скобка «{» в строке "_cp) +
                            std::to_string(openLine) + std::string(" не закрыта (в строке "_cp) +
                            std::to_string(lineNo) + std::string(" открыта следующая)"_cp);
                    return false;
                }
                depth = 1;
                openLine = lineNo;
            } else if (line[i] == '}') {
                if (depth == 0) {
                    error = std::string("фигурная скобка «}» в строке "_cp) +
                            std::to_string(lineNo) + std::string(" ничего не закрывает"_cp);
                    return false;
                }
                depth = 0;
            }
        }
        // firstLine comes from the first line actually added, after any leading comments or blank
        // lines.
        if (current.text.empty()) current.firstLine = lineNo;
        current.text += (current.text.empty() ? "" : "\n") + line;
    }
    // A brace still open at the end of the file is reported with the line where it was opened.
    if (depth > 0) {
        error = std::string("фигурная скобка «{» в строке "_cp) + std::to_string(openLine) +
                std::string(" не закрыта"_cp);
        return false;
    }
    finish();
    return true;
}

// The text formats a question text or an answer may open with.
constexpr std::string_view kFormats[] = {"html", "moodle", "plain", "markdown"};

// "[html]" and the like at the start of s: the format, s left after it.
std::string takeFormat(std::string_view& s) {
    // Only a known name counts. "[html] text" gives "html" and leaves "text", while "[note] text"
    // gives "" and leaves s untouched, so the bracket stays in the text.
    if (!startsWith(s, "[")) return {};
    const auto close = s.find(']');
    if (close == std::string_view::npos) return {};
    const std::string_view format = s.substr(1, close - 1);
    for (std::string_view f : kFormats) {
        if (format != f) continue;
        s = trimView(s.substr(close + 1));
        return std::string(format);
    }
    return {};
}

// One answer of a block: its marker ('=' or '~'), weight and text.
struct GiftAnswer {
    char marker = '=';
    bool weighted = false;
    double weight = 0;
    std::string format;  // its own text format, "" for the question's
    std::string text;    // escaped, feedback removed, trimmed
    bool feedback = false;
};

// Each unescaped '=' or '~' starts an answer that runs up to the next one. Any text before the
// first marker is discarded, so "=Paris ~Rome" gives two answers.
std::vector<GiftAnswer> splitAnswers(std::string_view body) {
    std::vector<GiftAnswer> out;
    std::size_t start = std::string_view::npos;
    char marker = 0;
    auto finish = [&](std::size_t end) {
        if (start == std::string_view::npos) return;
        std::string_view a = body.substr(start, end - start);
        GiftAnswer answer;
        answer.marker = marker;
        a = trimView(a);
        // A weight such as "%50%" is read with strtod, so "%-25%" gives -25 and an unreadable one
        // gives 0. A '%' with no closing '%' stays in the text.
        if (startsWith(a, "%")) {
            const auto close = a.find('%', 1);
            if (close != std::string_view::npos) {
                answer.weighted = true;
                answer.weight = std::strtod(std::string(a.substr(1, close - 1)).c_str(), nullptr);
                a = a.substr(close + 1);
            }
        }
        answer.format = takeFormat(a);
        // Feedback after an unescaped '#' is not carried over. Only whether it had any text is
        // kept, and that decides the lost-feedback note.
        const auto feedback = findPlain(a, '#');
        answer.feedback = feedback != std::string_view::npos &&
                          !trimView(unescape(a.substr(feedback + 1))).empty();
        answer.text = trim(a.substr(0, feedback));
        out.push_back(std::move(answer));
    };
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\\') {
            ++i;
            continue;
        }
        if (body[i] == '=' || body[i] == '~') {
            finish(i);
            start = i + 1;
            marker = body[i];
        }
    }
    finish(body.size());
    return out;
}

// "5", "5:0.5", "1..3": value and tolerance; false when not a number.
bool readNumber(std::string_view a, BankNumber& n) {
    // A range "1..3" becomes its midpoint and half-width: value "2" (printed with %g) and
    // tolerance 1. strtod reads an unreadable end as 0.
    a = trimView(a);
    const auto range = a.find("..");
    if (range != std::string_view::npos) {
        const double lo = std::strtod(std::string(a.substr(0, range)).c_str(), nullptr);
        const double hi = std::strtod(std::string(a.substr(range + 2)).c_str(), nullptr);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", (lo + hi) / 2);
        n.value = buf;
        n.tolerance = (hi - lo) / 2;
        return true;
    }
    // Otherwise the value is kept as text up to an unescaped ':' that starts the tolerance, so
    // "5:0.5" gives value "5" and tolerance 0.5. Without a colon, the tolerance keeps whatever
    // BankNumber already holds.
    const auto colon = findPlain(a, ':');
    n.value = trim(a.substr(0, colon));
    if (colon != std::string_view::npos)
        n.tolerance = std::strtod(std::string(a.substr(colon + 1)).c_str(), nullptr);
    return !n.value.empty();
}

// pre is the text before the answer block, or the whole text when there is no block; post is the
// text after it. Both are still escaped, and a non-empty post makes a missing-word question.
struct Parsed {
    std::string title;  // UTF-8
    std::string format;
    std::string pre, post;  // escaped text before and after the block
    std::string body;       // the block's content, general feedback removed
    bool hasBlock = false;
    bool generalFeedback = false;
};

Parsed parseBlock(std::string_view text) {
    Parsed p;
    std::string_view s = trimView(text);
    // A title runs from "::" to the next unescaped "::". When nothing closes it, the leading "::"
    // stays in the text.
    if (startsWith(s, "::")) {
        std::size_t end = std::string_view::npos;
        for (std::size_t i = 2; i + 1 < s.size(); ++i) {
            if (s[i] == '\\') {
                ++i;
                continue;
            }
            if (s[i] == ':' && s[i + 1] == ':') {
                end = i;
                break;
            }
        }
        if (end != std::string_view::npos) {
            p.title = trim(unescape(s.substr(2, end - 2)));
            s = trimView(s.substr(end + 2));
        }
    }
    p.format = takeFormat(s);
    // The first unescaped '{' opens the block. splitBlocks has already checked that each '{' is
    // closed before the next one opens.
    const auto open = findPlain(s, '{');
    if (open == std::string_view::npos) {
        p.pre = s;
        return p;
    }
    const auto close = findPlain(s, '}', open + 1);
    p.hasBlock = true;
    p.pre = trimRight(s.substr(0, open));
    std::string_view body = trimView(s.substr(open + 1, close - open - 1));
    // "####" starts the question's general feedback, after the answers.
    for (std::size_t i = 0; i + 4 <= body.size(); ++i) {
        if (body[i] == '\\') {
            ++i;
            continue;
        }
        if (body.substr(i, 4) != "####") continue;
        // Only whether the general feedback had text is kept. The feedback itself is cut from the
        // body, so "=Yes ~No ####Good" leaves "=Yes ~No".
        p.generalFeedback = !trimView(unescape(body.substr(i + 4))).empty();
        body = trimView(body.substr(0, i));
        break;
    }
    p.body = std::string(body);
    p.post = trim(s.substr(close + 1));
    return p;
}

// Fills out.quest from one parsed block, then either appends the question to read.questions or
// records it in read.skipped with a reason. The body decides the kind: empty is an essay,
// T/TRUE/F/FALSE is true-false, and a leading '#' is numerical. All '=' answers with "->" make
// matching, any '~' makes choice, and anything else is short answer.
void readQuestion(const Parsed& p, BankQuestion& out, BankRead& read) {
    // One BankText converts every text of this question, so its notes at the end cover them all.
    BankText bt;
    TQuest& q = out.quest;
    // An answer without a format of its own has the question's.
    auto convertAs = [&](std::string_view escaped, const std::string& own, bool singleLine) {
        const std::string raw = unescape(escaped);
        // An answer's own [format] wins over the question's; with neither, the text is treated as
        // plain.
        const std::string& format = own.empty() ? p.format : own;
        if (format == "html") return bt.html(raw, nullptr, singleLine);
        if (format == "markdown") return bt.markdown(raw, singleLine);
        return singleLine ? bt.oneLine(raw) : bt.plain(raw);
    };
    auto convert = [&](std::string_view escaped, const std::string& own = {}) {
        return convertAs(escaped, own, false);
    };
    auto convertLine = [&](std::string_view escaped, const std::string& own = {}) {
        return convertAs(escaped, own, true);
    };
    LostFeedback lost;
    lost.general = p.generalFeedback;
    q.Text = convert(p.pre);
    if (!p.post.empty()) {
        // Missing word: the gap stands where the answers were.
        std::string after = convert(p.post);
        // Text after the gap is glued to it when it starts with punctuation. "The capital is
        // {=Paris}." gives "The capital is _____.", while "{=x} more" gives "_____ more".
        const bool glued =
            !after.empty() && std::string_view(".,;:!?").find(after[0]) != std::string_view::npos;
        q.Text = trim(q.Text + " " + std::string(kGap) + (glued ? "" : " ") + after);
    }
    out.title = bt.oneLine(p.title);
    // A skipped question is named by its title, or by its quoted text when it has none. out.number
    // is its 1-based position among the file's questions.
    auto skip = [&](std::string reason) {
        read.skipped.push_back(
            {out.number, out.title.empty() ? quoted(q.Text) : out.title, std::move(reason)});
    };
    if (!p.hasBlock) {
        skip(std::string("описание без ответов: здесь такого вида вопросов нет"_cp));
        return;
    }
    const std::string_view body = p.body;
    // head is the body up to the first unescaped '#', so "T#wrong#right" is still recognised as
    // true-false.
    const std::string_view head = trimView(body.substr(0, findPlain(body, '#')));
    std::string reason;
    bool ok = false;
    if (body.empty()) {
        skip(std::string("эссе (ответ в свободной форме): здесь такого вида вопросов нет"_cp));
        return;
    }
    if (head == "T" || head == "TRUE" || head == "F" || head == "FALSE") {
        mapTrueFalse(head[0] == 'T', q);
        // "{T#for a wrong answer#for a right one}"
        const auto hash = findPlain(body, '#');
        // Any text left in the feedback parts once the '#' separators are removed counts as lost.
        // "T##" loses nothing, while "T#no#" loses feedback.
        lost.answers = hash != std::string_view::npos &&
                       !trimView(replaceAll(unescape(body.substr(hash)), "#", "")).empty();
        ok = true;
    } else if (body[0] == '#') {
        // After the '#' comes either a list of '='/'~' answers, each with its own number, or a
        // single number with optional feedback after a further '#'.
        std::string_view numbers = trimView(body.substr(1));
        std::vector<BankNumber> answers;
        if (startsWith(numbers, "=") || startsWith(numbers, "~")) {
            for (const auto& a : splitAnswers(numbers)) {
                BankNumber n;
                lost.answers = lost.answers || a.feedback;
                if (!readNumber(a.text, n)) continue;
                // Without a weight, '=' gives full credit (100) and '~' gives 0. Answers whose
                // number cannot be read are dropped without a note.
                n.fraction = a.weighted ? a.weight : (a.marker == '=' ? 100 : 0);
                answers.push_back(n);
            }
        } else {
            BankNumber n;
            n.fraction = 100;
            const auto hash = findPlain(numbers, '#');
            lost.answers = hash != std::string_view::npos &&
                           !trimView(unescape(numbers.substr(hash + 1))).empty();
            if (readNumber(numbers.substr(0, hash), n)) answers.push_back(n);
        }
        // Values were read as escaped UTF-8 text; they are unescaped and turned into Windows-1251
        // before mapNumerical checks them.
        for (auto& n : answers) n.value = utf8ToCp1251(unescape(n.value));
        ok = mapNumerical(answers, q, out.notes, reason);
    } else {
        const std::vector<GiftAnswer> answers = splitAnswers(body);
        // Matching needs every answer to be '=' and to contain "->". A single '~', or one '='
        // without an arrow, makes the block another kind.
        bool matching = !answers.empty();
        bool anyWrong = false;
        bool anyFull = false;
        for (const auto& a : answers) {
            matching = matching && a.marker == '=' && a.text.find("->") != std::string::npos;
            anyWrong = anyWrong || a.marker == '~';
            anyFull = anyFull || (a.marker == '=' && !a.weighted);
            lost.answers = lost.answers || a.feedback;
        }
        if (answers.empty()) {
            reason = std::string("блок ответов не разобран"_cp);
        } else if (matching) {
            std::vector<std::pair<std::string, std::string>> pairs;
            for (const auto& a : answers) {
                // Only the left side keeps markup, converted on one line in its own format. The
                // right side is always plain one-line text.
                const auto arrow = a.text.find("->");
                pairs.emplace_back(
                    convertLine(trimView(std::string_view(a.text).substr(0, arrow)), a.format),
                    bt.oneLine(unescape(trimView(std::string_view(a.text).substr(arrow + 2)))));
            }
            ok = mapMatching(pairs, q, out.notes, reason);
        } else if (anyWrong) {
            std::vector<BankAnswer> choices;
            // positive counts the options with credit above 0. With no unweighted '=' and two or
            // more such options, e.g. "~%50%A ~%50%B ~%-100%C", the one-answer flag passed to
            // mapChoice is false.
            int positive = 0;
            for (const auto& a : answers) {
                const double f = a.weighted ? a.weight : (a.marker == '=' ? 100 : 0);
                if (f > 0) ++positive;
                choices.push_back({convert(a.text, a.format), f});
            }
            // An "=" answer makes a one-answer question: weighted "~"
            // options beside it are partial credit, not further keys.
            ok = mapChoice(std::move(choices), anyFull || positive <= 1, q, out.notes, reason);
        } else {
            // Only non-empty '=' answers reach this branch. Each becomes an accepted typed answer
            // at its weight, or at full credit without one.
            std::vector<BankAnswer> typed;
            for (const auto& a : answers)
                typed.push_back({bt.oneLine(unescape(a.text)), a.weighted ? a.weight : 100});
            ok = mapShortAnswer(typed, false, q, out.notes, reason);
        }
    }
    // Notes are added whether or not the question is kept. finishText runs only for a mapped
    // question and can still reject it when no question text remains.
    noteLostFeedback(lost, out.notes);
    bt.addNotes(out.notes);
    if (ok && !finishText(q, out.notes)) {
        ok = false;
        reason = std::string("нет текста вопроса"_cp);
    }
    if (!ok) {
        skip(reason);
        return;
    }
    read.questions.push_back(std::move(out));
}

}  // namespace

// An encoding failure sets badEncoding, with bankTextToUtf8's message in error. A brace error
// returns with badEncoding false and no questions. Otherwise each block becomes a question or a
// skipped entry.
BankRead readGift(std::string_view bytes, std::optional<BankEncoding> encoding) {
    BankRead read;
    std::string utf8;
    if (!bankTextToUtf8(bytes, encoding, utf8, read.error)) {
        read.badEncoding = true;
        return read;
    }
    std::vector<Block> blocks;
    if (!splitBlocks(utf8, blocks, read.error)) return read;
    int number = 0;
    for (const Block& block : blocks) {
        std::string_view text = trimView(block.text);
        // The category name runs to the end of its line; 10 is the length of "$CATEGORY:". The
        // skipped entry gets number 0.
        if (startsWith(text, "$CATEGORY:")) {
            // The category line may be followed by a question at once.
            const auto eol = text.find('\n');
            BankText bt;
            read.skipped.push_back(
                {0, bt.oneLine(trimView(text.substr(10, eol == text.npos ? text.npos : eol - 10))),
                 std::string("категория: вопросы из неё добавляются в этот тест"_cp)});
            if (eol == std::string_view::npos) continue;
            text = trimView(text.substr(eol + 1));
            if (text.empty()) continue;
        }
        BankQuestion question;
        // number counts only question blocks, so category lines do not shift the numbers reported
        // for questions.
        question.number = ++number;
        readQuestion(parseBlock(text), question, read);
    }
    return read;
}

}  // namespace quizora::srv
