/*
 * Builds a self-contained quiz web page from session lines and saves it with its companions.
 * parseQuestions decodes the "dir|scrambled" lines. PageBuilder renders each question as a table
 * into a list of lines and records which media files the page refers to, and buildWebPage wraps
 * them in the head, result popup, hidden fields and footer. saveWebPage settles whether wrong
 * answers are shown, creates the media folder beside the page, writes the style sheet, script and
 * icon where no path is set, copies the recorded media and finally writes the page as UTF-8.
 */
#include "transfer/web_export.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "answer_digest.h"
#include "cp1251.h"
#include "file_util.h"
#include "line_mask.h"
#include "markup.h"
#include "quest.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

constexpr std::string_view kDocType =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">";
constexpr std::string_view kHtmlOpen =
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"ru\" xml:lang=\"ru\">";
// Written with "test_files" as the media folder; the real names go in on use.
std::string popupTemplate() {
    return "<div id=\"cover\"></div>\n<div id=\"popup\"><div id=\"top\">" +
           std::string("Результаты теста"_cp) +
           "</div>\n<img id=\"okicon\" src=\"test_files/okicon.gif\" alt=\"\" />\n"
           "<div id=\"msg\"></div>\n<input type=\"button\" id=\"close-btn\" value=\"" +
           std::string("Закрыть"_cp) + "\" onclick=\"hidePopup();\" />\n</div>";
}

// Escapes the five characters that could end an attribute value or open a tag; every path and
// address put into an attribute goes through it.
std::string attr(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Test text as XHTML: escaped, line breaks as <br/>, markup rendered.
std::string renderText(std::string_view text) {
    return renderHtml(replaceAll(htmlEscape(text), "&#&", "<br/>"));
}

std::string titleHeading(std::string_view title) {
    // After escaping, the title's "<br/>" is restored, so a break typed in the title becomes a
    // line break in the heading.
    return renderHtml(replaceAll(htmlEscape(title), "&lt;br/&gt;", "<br/>"));
}

// The title element holds text only.
std::string titleText(std::string_view title) {
    // Breaks become spaces before rendering. The loop then drops everything between "<" and ">"
    // and collapses runs of spaces, so "Test<br/>One" gives "Test One".
    std::string html = renderHtml(htmlEscape(replaceAll(title, "<br/>", " ")));
    std::string out;
    bool inTag = false;
    for (char c : html) {
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (!inTag && !(c == ' ' && !out.empty() && out.back() == ' '))
            out += c;
    }
    return out;
}

// A media name from a question stays inside the media folder: only its last
// path component is used.
std::string mediaBaseName(std::string_view name) {
    // For "pics/a.png" only "a.png" is used. A name of "." or ".." gives an empty result, so no
    // row and no copy are made.
    auto slash = name.find_last_of("/\\");
    std::string base(slash == std::string_view::npos ? name : name.substr(slash + 1));
    base = trim(base);
    if (base == "." || base == "..") return {};
    return base;
}

bool isExtension(std::string_view name, std::string_view ext) {
    // Case-insensitive suffix test; ext must be given in lower case.
    return name.size() >= ext.size() && cp1251Lower(name.substr(name.size() - ext.size())) == ext;
}

// The digests of typed answers: "\_" dropped, each alternative trimmed.
std::string typedDigest(std::string_view answers) {
    // Example: " cat $%$dog\_ " becomes "cat$%$dog" before the digest. The page holds only this
    // digest, never the answers themselves.
    std::string text = replaceAll(answers, "\\_", "");
    std::string joined;
    std::size_t pos = 0;
    for (;;) {
        auto sep = text.find("$%$", pos);
        // A separator goes before every alternative except the first, even when an earlier one
        // trimmed to empty, so empty alternatives keep their place.
        if (!joined.empty() || pos > 0) joined += "$%$";
        joined +=
            trim(std::string_view(text).substr(pos, sep == std::string::npos ? sep : sep - pos));
        if (sep == std::string::npos) break;
        pos = sep + 3;
    }
    return answerDigest(joined);
}

// Collects the page body for buildWebPage. lines gathers markup in order, and dirs remembers test
// directories for name prefixes. When copies is given, it receives each media file to copy as a
// source path and a name in the media folder.
struct PageBuilder {
    const WebExportRequest& request;
    std::string_view mediaFolder;
    RandomSource& random;
    std::vector<MediaCopy>* copies;
    std::vector<std::string> lines;
    std::vector<std::string> dirs;

    std::string copyName(const std::string& dir, const std::string& base) {
        // In a multi-test, names are prefixed by the directory's order of first appearance, as in
        // the text export. "pic.png" from the second directory becomes "1_pic.png", so equal names
        // from different tests do not collide.
        if (!request.multiTest) return base;
        std::size_t k = 0;
        while (k < dirs.size() && dirs[k] != dir) ++k;
        if (k == dirs.size()) dirs.push_back(dir);
        return std::to_string(k) + "_" + base;
    }

    void mediaRows(const std::string& dir, const TQuest& q, std::string_view colspan) {
        if (auto base = mediaBaseName(q.Picture); !base.empty()) {
            std::string name = copyName(dir, base);
            // The copy is recorded whether or not the file exists; saveWebPage skips sources that
            // are missing.
            if (copies) copies->push_back({withSlash(dir) + base, name});
            std::string ref = attr(std::string(mediaFolder) + "/" + name);
            std::string row = "<tr><td class=\"img\"" + std::string(colspan) + ">";
            // An RTF picture is offered as a link rather than an image.
            if (isExtension(base, ".rtf"))
                row += "<a href=\"" + ref + "\">" +
                       std::string("Просмотреть файл формата RTF."_cp) + "</a>";
            else
                row += "<img src=\"" + ref + "\" alt=\"\" />";
            lines.push_back(row + "</td></tr>");
        }
        if (auto base = mediaBaseName(q.Sound); !base.empty()) {
            std::string name = copyName(dir, base);
            if (copies) copies->push_back({withSlash(dir) + base, name});
            std::string ref = attr(std::string(mediaFolder) + "/" + name);
            // Any sound other than .mp3 is declared as wav.
            std::string type = isExtension(base, ".mp3") ? "mpeg" : "wav";
            lines.push_back("<tr><td class=\"audio\"" + std::string(colspan) + ">" +
                            "<object data=\"" + ref +
                            "\" height=\"50\" width=\"200\" type=\"audio/" + type + "\">");
            lines.push_back("<param name=\"src\" value=\"" + ref + "\" />");
            lines.push_back("<param name=\"autoplay\" value=\"false\" />");
            lines.push_back("</object></td></tr>");
        }
    }

    void choiceQuestion(const std::string& dir, const TQuest& q, const std::string& label,
                        const std::string& a) {
        // One-answer questions get radio buttons that share the name a<n>, and other kinds get
        // checkboxes. Each input's value carries its right flag, 1 or 0.
        const bool one = q.Kind == kKindOne;
        lines.push_back("<tr><td colspan=\"2\"><div class=\"label\">" + label + "</div></td></tr>");
        mediaRows(dir, q, " colspan=\"2\"");
        for (int i = 0; i < q.Count && i < kMaxAnswers; ++i) {
            // An escaped "\|" in an answer becomes a literal "|".
            std::string answer = renderText(replaceAll(q.Answer[i], "\\|", "|"));
            lines.push_back(std::string("<tr><td class=\"") + (one ? "radio" : "check") +
                            "\"><input type=\"" + (one ? "radio" : "checkbox") + "\" name=\"" + a +
                            "\" value=\"" + (q.Right[i] ? "1" : "0") + "\" />" +
                            "</td><td class=\"ans\">" + answer + "</td></tr>");
        }
    }

    void typedQuestion(const std::string& dir, const TQuest& q, const std::string& label,
                       const std::string& a) {
        std::string expected;
        // kKindVariants puts all its answers, trimmed and joined with "$%$", into the digest;
        // other typed kinds use only the first answer.
        if (q.Kind == kKindVariants) {
            for (int i = 0; i < q.Count && i < kMaxAnswers; ++i) {
                if (i > 0) expected += "$%$";
                expected += trim(q.Answer[i]);
            }
        } else {
            expected = q.Answer[0];
        }
        lines.push_back("<tr><td><div class=\"label\">" + label + "</div></td></tr>");
        mediaRows(dir, q, "");
        std::string_view prompt = q.Kind == kKindNumber ? "введите число"_cp : "введите строку"_cp;
        // The hidden field a<n>_ holds the digest, and the visible field a<n> starts with the
        // prompt text as its value.
        lines.push_back("<tr><td class=\"text\"><input type=\"hidden\" name=\"" + a +
                        "_\" value=\"" + attr(typedDigest(expected)) + "\"/>" +
                        std::string("Ответ:"_cp) + "&#160;" + "<input type=\"text\" name=\"" + a +
                        "\" class=\"text default\"" +
                        "  onfocus=\"clearText(this);\" onblur=\"clearText(this);\" value=\"" +
                        std::string(prompt) + "\" />" + "</td></tr>");
    }

    void matchingQuestion(const std::string& dir, const TQuest& q, const std::string& label,
                          const std::string& a) {
        std::vector<std::pair<std::string, std::string>> rows;
        std::vector<std::string> matches;
        for (int i = 0; i < q.Count && i < kMaxAnswers; ++i) {
            // Each answer has the form "item&#&match", and without a separator the match is "?".
            // For "Paris&#&France", "Rome&#&Italy" and "&#&Spain" the options are France, Italy
            // and Spain, and two rows are made.
            std::string text = replaceAll(q.Answer[i], "\\|", "|");
            auto br = text.find("&#&");
            std::string item = br == std::string::npos ? text : text.substr(0, br);
            std::string match = br == std::string::npos ? "?" : text.substr(br + 3);
            bool known = false;
            // Matches that differ only in case are offered once.
            for (const auto& m : matches) known = known || cp1251Lower(m) == cp1251Lower(match);
            if (!known) matches.push_back(match);
            rows.emplace_back(std::move(item), std::move(match));
        }
        const int n = static_cast<int>(matches.size());
        // Ten swaps of random positions shuffle the options, so their order does not reveal the
        // pairs.
        for (int s = 0; s < 10; ++s) {
            int i = random.below(n);
            int j = random.below(n);
            std::swap(matches[static_cast<std::size_t>(i)], matches[static_cast<std::size_t>(j)]);
        }
        int full = 0;
        // The hidden a<n> field holds the number of rows, counting only answers that have an item.
        for (const auto& r : rows) full += r.first.empty() ? 0 : 1;
        lines.push_back("<tr><td colspan=\"2\"><div class=\"label\">" + label + "</div>" +
                        "<input type=\"hidden\" name=\"" + a + "\" value=\"" +
                        std::to_string(full) + "\"/>" + "</td></tr>");
        mediaRows(dir, q, " colspan=\"2\"");
        int k = 0;
        for (const auto& [item, match] : rows) {
            // An answer with an empty item only adds its match as an extra option. k numbers the
            // shown rows from 1, which names the selects a<n>_1, a<n>_2 and so on.
            if (item.empty()) continue;
            ++k;
            lines.push_back("<tr><td class=\"text\">" + renderText(item) + "</td><td>");
            lines.push_back("<select class=\"pairs\" name=\"" + a + "_" + std::to_string(k) +
                            "\" size=\"1\">");
            lines.push_back("<option disabled=\"disabled\" selected=\"selected\">" +
                            std::string("Выберите вариант"_cp) + "</option>");
            // Equal without regard to case, as the offered items were merged.
            for (const auto& m : matches)
                lines.push_back(std::string("<option value=\"") +
                                (cp1251Lower(m) == cp1251Lower(match) ? "1" : "0") + "\">" +
                                renderText(m) + "</option>");
            lines.push_back("</select></td></tr>");
        }
    }

    void question(int n, const std::string& dir, TQuest q) {
        // q is a copy, so its variables get fresh random values on this page without changing the
        // caller's question.
        q.substituteVariables(random);
        std::string label = std::to_string(n) + ". " + renderText(q.Text);
        std::string a = "a" + std::to_string(n);
        lines.push_back("<div class=\"q\" id=\"q" + std::to_string(n) + "\"><table>");
        // One-answer and all-answers kinds become choices, matching becomes selects, and every
        // other kind becomes a typed answer.
        switch (q.Kind) {
            case kKindOne:
            case kKindAll:
                choiceQuestion(dir, q, label, a);
                break;
            case kKindMatching:
                matchingQuestion(dir, q, label, a);
                break;
            default:
                typedQuestion(dir, q, label, a);
                break;
        }
        lines.push_back("</table></div>");
    }
};

struct ParsedQuestion {
    std::string dir;
    TQuest quest;
};

std::vector<ParsedQuestion> parseQuestions(const std::vector<std::string>& entries) {
    std::vector<ParsedQuestion> out;
    for (const auto& entry : entries) {
        auto bar = entry.find('|');
        // Lines without "|" are skipped, and so are questions whose kind is above kKindMatching.
        if (bar == std::string::npos) continue;
        auto quest =
            TQuest::fromLine(trim(unscrambleLine(std::string_view(entry).substr(bar + 1))));
        if (!quest || quest->Kind > kKindMatching) continue;
        out.push_back({entry.substr(0, bar), std::move(*quest)});
    }
    return out;
}

int currentYear() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    // localtime_r is the POSIX reentrant form; the year is taken from local time.
    localtime_r(&now, &tm);
    return tm.tm_year + 1900;
}

bool writeCompanion(const std::string& path, std::string_view data, Messages& messages) {
    if (writeFileAtomic(path, std::string(data))) return true;
    messages.error(std::string("Не удалось записать файл '"_cp) + path + "'.");
    return false;
}

}  // namespace

std::string_view showWrongQuestion() {
    return "Показывать пользователю, на какие вопросы он ответил неправильно?"_cp;
}

std::string webLinkAddress(std::string_view setting) {
    const std::string address = trim(setting);
    const std::string lower = cp1251Lower(address);
    std::string_view rest;
    if (startsWith(lower, "https://"))
        rest = std::string_view(address).substr(8);
    else if (startsWith(lower, "http://"))
        rest = std::string_view(address).substr(7);
    // Only a web address with a host: nothing a page could run or that
    // leaves the attribute.
    if (rest.empty() || rest.front() == '/') return {};
    // A control character, space, DEL, quote, angle bracket or backslash anywhere in the address
    // rejects all of it.
    for (char c : address) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\')
            return {};
    }
    return address;
}

char webKindLetter(int kind) {
    // One letter per kind value, in kind order; the page's code field lists these letters in
    // question order.
    constexpr std::string_view kLetters = "rcvsmp";
    return kind >= 0 && kind < static_cast<int>(kLetters.size())
               ? kLetters[static_cast<std::size_t>(kind)]
               : '?';
}

std::string webMediaFolderName(std::string_view fileName) {
    // Only the stem is used, with no directory: "out/page.htm" gives "page_files", the name the
    // page uses in its relative references.
    std::string stem = std::filesystem::path(std::string(fileName)).stem().string();
    return stem + "_files";
}

std::string buildWebPage(const WebExportRequest& request, bool showWrong,
                         std::string_view mediaFolder, RandomSource& random,
                         std::vector<MediaCopy>* copies) {
    const auto questions = parseQuestions(request.questions);
    // An empty path setting means the companion is read from the page's own media folder, which is
    // where saveWebPage writes it.
    auto pathOr = [&](const std::string& path) {
        return attr(path.empty() ? std::string(mediaFolder) : path);
    };
    const std::string stylePath = pathOr(request.paths.styleSheet);
    const std::string scriptPath = pathOr(request.paths.script);
    const std::string iconPath = pathOr(request.paths.pictures);

    PageBuilder page{request, mediaFolder, random, copies, {}, {}};
    auto& lines = page.lines;
    lines.emplace_back(kDocType);
    lines.push_back(
        std::string(kHtmlOpen) + "<head><title>" + titleText(request.title) + "</title>" +
        "<link rel=\"stylesheet\" href=\"" + stylePath + "/quizora.css\" type=\"text/css\" />" +
        "<script type=\"text/javascript\" src=\"" + scriptPath + "/quizora.js\"></script>" +
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>" + "</head>" +
        "<body>");
    // When wrong answers are not shown, the page gets a different background.
    if (!showWrong) lines.emplace_back("<style>body{background:#FEFEE2;}</style>");
    std::string popup =
        replaceAll(popupTemplate(), "test_files/okicon.gif", iconPath + "/okicon.gif");
    popup = replaceAll(popup, "test_files", attr(std::string(mediaFolder)));
    for (auto& line : splitLines(popup)) lines.push_back(std::move(line));
    // The product's name links to its site only where a setting gives one:
    // a page read in class must not lead to an address that does not exist.
    const std::string site = webLinkAddress(request.homePage);
    const std::string product =
        site.empty() ? std::string("Quizora") : "<a href=\"" + attr(site) + "\">Quizora</a>";
    lines.push_back("<div id=\"wrapper\"><div id=\"container\"><div id=\"header\">" +
                    std::string("Программный комплекс "_cp) + product +
                    "</div><div id=\"content\"><form id=\"form\" action=\"#\">");
    std::string code;
    // For three questions of kinds 0, 5 and 2, the code is "rpv".
    for (const auto& q : questions) code += webKindLetter(q.quest.Kind);
    lines.push_back("<input type=\"hidden\" name=\"code\" value=\"" + code + "\" />");
    lines.push_back(std::string("<input type=\"hidden\" name=\"showans\" value=\"") +
                    (showWrong ? "1" : "0") + "\" />");
    lines.push_back("<h1>" + titleHeading(request.title) + "</h1>");
    int n = 0;
    for (const auto& q : questions) page.question(++n, q.dir, q.quest);
    lines.push_back("<div id=\"submit\"><input id=\"submit-btn\" type=\"submit\" value=\"" +
                    std::string("Проверить ответы"_cp) +
                    "\" name=\"submit\" onclick=\"return checkAnswers(this.form);\"/></div>"
                    "</form></div>");
    // A year in the request fixes the footer's year; zero or less uses the current local year.
    const int year = request.year > 0 ? request.year : currentYear();
    lines.push_back("<div id=\"footer\"><table width=\"100%\"><tr><td>");
    lines.push_back(std::string("Тест подготовлен в программном комплексе Quizora, "_cp) +
                    std::to_string(year) + ".");
    lines.emplace_back("</td>");
    const std::string siteLink =
        site.empty() ? std::string() : "<a href=\"" + attr(site) + "\">" + attr(site) + "</a>";
    lines.push_back("<td class=\"r\">" + siteLink);
    lines.emplace_back("</td></tr></table>");
    lines.emplace_back("</div></div></div></body></html>");

    std::string out;
    // Every line is trimmed and joined with no separator, so the page is one line and any space at
    // line ends is lost.
    for (const auto& line : lines) out += trim(line);
    return out;
}

WebExportResult saveWebPage(const WebExportRequest& request, Messages& messages,
                            RandomSource& random) {
    // Yes and No in the request are used as given; Ask puts the question to the user.
    bool showWrong = request.showWrong == ShowWrongAnswers::Yes;
    if (request.showWrong == ShowWrongAnswers::Ask) {
        const Reply reply = messages.askCancel(std::string(showWrongQuestion()));
        // Cancel saves nothing, not even the media folder.
        if (reply == Reply::Cancel) return WebExportResult::Cancelled;
        showWrong = reply == Reply::Yes;
    }

    namespace fs = std::filesystem;
    const fs::path pagePath(request.fileName);
    const std::string folderName = webMediaFolderName(request.fileName);
    // The media folder sits beside the page: for "out/page.htm" it is "out/page_files".
    const fs::path mediaDir = pagePath.parent_path() / folderName;
    if (!makeDirs(mediaDir.string())) {
        messages.error(std::string("Не удалось создать каталог '"_cp) + mediaDir.string() + "'.");
        return WebExportResult::Failed;
    }
    const std::string media = withSlash(mediaDir.string());

    std::vector<MediaCopy> copies;
    // Building the page fills copies, so the media to copy are known only after this call.
    std::string page = buildWebPage(request, showWrong, folderName, random, &copies);

    bool ok = true;
    if (request.paths.styleSheet.empty())
        ok = writeCompanion(media + "quizora.css", webStyleSheet(), messages) && ok;
    if (request.paths.script.empty())
        ok = writeCompanion(media + "quizora.js", webScript(), messages) && ok;
    if (request.paths.pictures.empty())
        ok = writeCompanion(media + "okicon.gif", webIcon(), messages) && ok;
    for (const auto& copy : copies) {
        // Media that do not exist are passed over. A failed copy shows a message but does not make
        // the result Failed.
        if (!fileExists(copy.source)) continue;
        if (!copyFile(copy.source, media + copy.target))
            messages.error(std::string("Не удалось скопировать файл '"_cp) + copy.source + "'.");
    }
    // The page is written last, converted to UTF-8 to match its meta charset, and ends with a CR
    // LF.
    if (!writeCompanion(request.fileName, cp1251ToUtf8(page) + "\r\n", messages))
        return WebExportResult::Failed;
    if (ok && request.reportSaved)
        messages.info(std::string("Файл "_cp) + request.fileName +
                      std::string(" в формате веб-страницы "_cp) +
                      std::string("успешно сохранён."_cp));
    // A failed companion leaves the page saved, but the result is Failed and no success message is
    // shown.
    return ok ? WebExportResult::Saved : WebExportResult::Failed;
}

}  // namespace quizora::srv
