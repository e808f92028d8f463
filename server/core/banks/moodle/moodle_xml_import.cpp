/*
 * Reads the bytes of a Moodle XML bank into a BankRead of questions, skipped entries and notes.
 * readMoodleXml parses the XML, requires a <quiz> root and walks its <question> elements in order.
 * Category entries are listed as skipped, and the five supported types go through readQuestion.
 * readQuestion converts the texts through one BankText per question, then takes the media:
 * embedded files first (takeMedia), then the Moodle 1.9 image (takeLegacyImage). It then maps the
 * answers with the bank_mapping functions, notes any lost feedback and finishes the text. A
 * question that is unsupported or fails mapping is listed as skipped with its reason.
 */
#include "banks/moodle/moodle_xml_import.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "banks/bank_mapping.h"
#include "banks/bank_picture.h"
#include "banks/bank_text.h"
#include "banks/bank_xml.h"
#include "cp1251.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// std::strtod returns 0 for a missing or non-numeric fraction, so such an answer counts as worth
// nothing. "50" gives 50.0.
double fractionOf(const _xmlNode* answer) {
    return std::strtod(attribute(answer, "fraction").c_str(), nullptr);
}

// A missing format attribute counts as HTML, and so does moodle_auto_format.
bool isHtml(const _xmlNode* node) {
    const std::string format = attribute(node, "format");
    return format.empty() || format == "html" || format == "moodle_auto_format";
}

// The text of a Moodle text element (<questiontext>, <answer>, ...) as ours.
std::string convert(BankText& bt, const _xmlNode* node, bool singleLine,
                    std::vector<std::string>* images = nullptr,
                    std::vector<std::string>* links = nullptr) {
    // Only the HTML path collects the <img> sources and link targets into images and links. The
    // markdown, oneLine and plain paths leave them empty.
    const std::string raw = textOf(childElement(node, "text"));
    if (isHtml(node)) return bt.html(raw, images, singleLine, links);
    if (attribute(node, "format") == "markdown") return bt.markdown(raw, singleLine);
    return singleLine ? bt.oneLine(raw) : bt.plain(raw);
}

// Decodes only "%" followed by two hex digits: "a%20b" gives "a b", while "%2" and "%zz" are kept
// as they are. The decoded bytes are not checked as UTF-8.
std::string percentDecoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() &&
            std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

struct EmbeddedFile {
    std::string name;  // UTF-8, as in the bank
    std::string bytes;
};

// The question text's files: the picture is the first <img> of an
// embedded file (else an RTF file it links to, else the first embedded
// file); a WAV file it links to is the sound. Pictures beyond one, linked
// pictures and files of no use are noted.
void takeMedia(const _xmlNode* questionText, const std::vector<std::string>& images,
               const std::vector<std::string>& links, BankQuestion& out) {
    // A file that is not base64, is damaged or exceeds kMaxBankPictureBytes is noted by name and
    // left out of every later step.
    std::vector<EmbeddedFile> files;
    for (const _xmlNode* f : childElements(questionText, "file")) {
        EmbeddedFile file{attribute(f, "name"), {}};
        if (attribute(f, "encoding") != "base64" ||
            !decodeBase64(textOf(f), file.bytes, kMaxBankPictureBytes)) {
            out.notes.push_back(std::string("вложенный файл "_cp) +
                                quoted(utf8ToCp1251(file.name)) +
                                std::string(" не прочитан (испорчен или больше 16 МБ)"_cp));
            continue;
        }
        files.push_back(std::move(file));
    }
    // Strips the kBankFileLink prefix, percent-decodes the rest and returns the first embedded
    // file with exactly that name, else nullptr.
    auto fileNamed = [&](const std::string& url) -> const EmbeddedFile* {
        const std::string name = percentDecoded(url.substr(kBankFileLink.size()));
        for (const auto& f : files)
            if (f.name == name) return &f;
        return nullptr;
    };
    std::vector<const EmbeddedFile*> used;
    const EmbeddedFile* chosen = nullptr;
    // An image outside the bank's files is only noted. The first image that names an embedded file
    // is the candidate picture; later embedded images are not chosen and end up in the "others"
    // note.
    for (const auto& src : images) {
        if (!startsWith(src, kBankFileLink)) {
            out.notes.push_back(std::string("рисунок по ссылке не перенесён: "_cp) +
                                utf8ToCp1251(src));
            continue;
        }
        if (chosen == nullptr) chosen = fileNamed(src);
    }
    // The first linked WAV becomes the sound, stored under a ".wav" name. A linked RTF file
    // becomes the picture only when no <img> picked one.
    for (const auto& href : links) {
        const EmbeddedFile* f = fileNamed(href);
        if (f == nullptr) continue;
        if (isWave(f->bytes) && out.quest.Sound.empty()) {
            out.quest.Sound = mediaFileName(f->name, ".wav");
            out.media.push_back({out.quest.Sound, f->bytes});
            used.push_back(f);
        } else if (chosen == nullptr && pictureKind(f->bytes) == "RTF") {
            chosen = f;
        }
    }
    // Fallback: the first embedded file not already taken as the sound.
    if (chosen == nullptr)
        for (const auto& f : files)
            if (std::find(used.begin(), used.end(), &f) == used.end()) {
                chosen = &f;
                break;
            }
    if (chosen != nullptr) used.push_back(chosen);

    // Every file left unused, whether an extra image, a second sound or anything else, is named in
    // one note.
    std::string others;
    for (const auto& f : files)
        if (std::find(used.begin(), used.end(), &f) == used.end())
            others += (others.empty() ? "" : ", ") + quoted(utf8ToCp1251(f.name));
    if (!others.empty())
        out.notes.push_back(
            std::string("у вопроса здесь один рисунок и один звук, не перенесены: "_cp) + others);
    if (chosen == nullptr) return;
    takeBankPicture(chosen->name, chosen->bytes, out);
}

// Moodle 1.9 kept a question's picture outside its text: <image> names it
// and <image_base64> holds its bytes (absent when it lay in the course's
// files, which a bank file does not carry).
void takeLegacyImage(const _xmlNode* node, BankQuestion& out) {
    // Runs after takeMedia, so a picture from the question text wins over this one, and this one
    // is then noted as not carried over. A name with no <image_base64> is noted as lying in the
    // course's files. An unnamed image is shown and stored as "image".
    const std::string name = trim(childText(node, "image"));
    const _xmlNode* data = childElement(node, "image_base64");
    if (name.empty() && data == nullptr) return;
    const std::string shown = quoted(utf8ToCp1251(name.empty() ? "image" : name));
    std::string bytes;
    if (data == nullptr) {
        out.notes.push_back(std::string("рисунок "_cp) + shown +
                            std::string(" лежал в файлах курса, в файле вопросов его нет; "
                                        "не перенесён"_cp));
        return;
    }
    if (!decodeBase64(textOf(data), bytes, kMaxBankPictureBytes) || bytes.empty()) {
        out.notes.push_back(std::string("рисунок "_cp) + shown +
                            std::string(" не прочитан (испорчен или больше 16 МБ)"_cp));
        return;
    }
    if (!out.quest.Picture.empty()) {
        out.notes.push_back(std::string("у вопроса здесь один рисунок, не перенесён: "_cp) + shown);
        return;
    }
    takeBankPicture(name.empty() ? "image" : name, std::move(bytes), out);
}

// True when the text element (<feedback>, <generalfeedback>, <hint>, ...)
// says anything.
bool saysSomething(const _xmlNode* node) {
    if (node == nullptr) return false;
    // A scratch BankText keeps this conversion's notes out of the question's notes. The text
    // counts as saying something when its single-line form is not empty.
    BankText scratch;
    return !convert(scratch, node, true).empty();
}

// Feedback of every kind Moodle keeps with a question.
void noteFeedback(const _xmlNode* node, BankQuestion& out) {
    // Each flag is raised by any one non-empty element of its kind. noteLostFeedback then turns
    // the four flags into notes.
    LostFeedback lost;
    lost.general = saysSomething(childElement(node, "generalfeedback"));
    for (const _xmlNode* a : childElements(node, "answer"))
        lost.answers = lost.answers || saysSomething(childElement(a, "feedback"));
    for (const char* name : {"correctfeedback", "partiallycorrectfeedback", "incorrectfeedback"})
        lost.outcome = lost.outcome || saysSomething(childElement(node, name));
    for (const _xmlNode* h : childElements(node, "hint"))
        lost.hints = lost.hints || saysSomething(h);
    noteLostFeedback(lost, out.notes);
}

bool hasFiles(const _xmlNode* node) {
    return childElement(node, "file") != nullptr;
}

// Reads one question of a supported type; false with a reason otherwise.
bool readQuestion(const _xmlNode* node, const std::string& type, BankQuestion& out,
                  std::string& reason) {
    BankText bt;
    TQuest& q = out.quest;
    const _xmlNode* textNode = childElement(node, "questiontext");
    std::vector<std::string> images;
    std::vector<std::string> links;
    // The text is converted before the media steps because they need the images and links it
    // collects. The same bt then converts the answers, so all conversion notes are added together
    // in one step (bt.addNotes).
    q.Text = convert(bt, textNode, false, &images, &links);
    takeMedia(textNode, images, links, out);
    takeLegacyImage(node, out);

    bool answerFiles = false;
    bool ok = false;
    if (type == "multichoice") {
        const std::string single = trim(childText(node, "single"));
        std::vector<BankAnswer> answers;
        for (const _xmlNode* a : childElements(node, "answer")) {
            answerFiles = answerFiles || hasFiles(a);
            answers.push_back({convert(bt, a, false), fractionOf(a)});
        }
        // single is "true" or "1" for one right answer. Any other value, including a missing
        // element, means several may be right.
        ok = mapChoice(std::move(answers), single == "true" || single == "1", q, out.notes, reason);
    } else if (type == "truefalse") {
        bool found = false;
        bool answerIsTrue = true;
        // Reads the raw <text> of each answer. Only an answer worth at least 99.99 whose text is
        // exactly "true" or "false" counts, and the last such answer wins: fraction "100" with
        // text "false" makes the answer false.
        for (const _xmlNode* a : childElements(node, "answer")) {
            const std::string text = trim(textOf(childElement(a, "text")));
            if (fractionOf(a) >= 99.99 && (text == "true" || text == "false")) {
                found = true;
                answerIsTrue = text == "true";
            }
        }
        if (!found) {
            reason = std::string("нет ответа с полной оценкой"_cp);
        } else {
            mapTrueFalse(answerIsTrue, q);
            ok = true;
        }
    } else if (type == "shortanswer") {
        std::vector<BankAnswer> answers;
        for (const _xmlNode* a : childElements(node, "answer"))
            answers.push_back({bt.oneLine(textOf(childElement(a, "text"))), fractionOf(a)});
        // usecase "1" asks for case-sensitive matching; anything else, including no element, does
        // not.
        ok = mapShortAnswer(answers, trim(childText(node, "usecase")) == "1", q, out.notes, reason);
    } else if (type == "numerical") {
        std::vector<BankNumber> answers;
        // A tolerance that is missing or not numeric becomes 0 through std::strtod.
        for (const _xmlNode* a : childElements(node, "answer"))
            answers.push_back({utf8ToCp1251(trim(textOf(childElement(a, "text")))),
                               std::strtod(trim(childText(a, "tolerance")).c_str(), nullptr),
                               fractionOf(a)});
        ok = mapNumerical(answers, q, out.notes, reason);
        const _xmlNode* units = childElement(node, "units");
        // Units are noted only when the mapping succeeded, since a failed question is skipped
        // anyway.
        if (ok && units != nullptr && !childElements(units, "unit").empty())
            out.notes.push_back(std::string("единицы измерения не перенесены"_cp));
    } else if (type == "matching") {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const _xmlNode* s : childElements(node, "subquestion")) {
            answerFiles = answerFiles || hasFiles(s);
            // The left side is converted as a single line in the element's own format. The right
            // side is always taken as plain one-line text.
            pairs.emplace_back(convert(bt, s, true),
                               bt.oneLine(textOf(childElement(childElement(s, "answer"), "text"))));
        }
        ok = mapMatching(pairs, q, out.notes, reason);
    }
    // A failure returns before any notes below are added, so a skipped question carries only its
    // reason.
    if (!ok) return false;
    if (answerFiles) out.notes.push_back(std::string("рисунки в ответах не перенесены"_cp));
    noteFeedback(node, out);
    bt.addNotes(out.notes);
    // Runs last, after every note and after the media steps, which may have set the picture or
    // sound.
    if (!finishText(q, out.notes)) {
        reason = std::string("нет текста вопроса"_cp);
        return false;
    }
    return true;
}

}  // namespace

BankRead readMoodleXml(std::string_view bytes) {
    BankRead read;
    BankXmlError why = BankXmlError::None;
    std::string detail;
    XmlDocPtr doc = parseBankXml(bytes, why, detail);
    if (!doc) {
        switch (why) {
            case BankXmlError::TooLarge:
                read.error = std::string("файл больше 64 МБ"_cp);
                break;
            case BankXmlError::Entities:
                read.error = std::string(
                    "в файле объявлены сущности XML (<!ENTITY>); файлы вопросов Moodle их не "
                    "содержат, такой файл не читается"_cp);
                break;
            default:
                read.error = std::string("файл не является правильным XML ("_cp) + detail + ")";
        }
        return read;
    }
    const _xmlNode* quiz = rootElement(doc.get());
    if (elementName(quiz) != "quiz") {
        read.error = std::string("это не файл вопросов Moodle XML: нет элемента <quiz>"_cp);
        return read;
    }
    // Numbers count every non-category question, supported or not, so skipped and read questions
    // share one sequence.
    int number = 0;
    for (const _xmlNode* node : childElements(quiz, "question")) {
        const std::string type = attribute(node, "type");
        // A fresh BankText per question; its notes about the title or type are never added.
        BankText names;
        if (type == "category") {
            // Categories are listed as skipped with number 0, using the category's own text as the
            // title.
            read.skipped.push_back(
                {0, names.oneLine(childText(childElement(node, "category"), "text")),
                 std::string("категория: вопросы из неё добавляются в этот тест"_cp)});
            continue;
        }
        BankQuestion question;
        question.number = ++number;
        question.title = names.oneLine(childText(node, "name"));
        static constexpr std::string_view kSupported[] = {"multichoice", "truefalse", "shortanswer",
                                                          "numerical", "matching"};
        bool supported = false;
        for (auto s : kSupported) supported = supported || type == s;
        std::string reason;
        if (!supported) {
            reason = std::string("вид вопросов «"_cp) + names.oneLine(type) +
                     std::string("» здесь не поддерживается"_cp);
        } else if (readQuestion(node, type, question, reason)) {
            read.questions.push_back(std::move(question));
            continue;
        }
        read.skipped.push_back({question.number, question.title, reason});
    }
    return read;
}

}  // namespace quizora::srv
