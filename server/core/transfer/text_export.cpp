/*
 * Turns session lines into a text or XML export file with a media folder beside it. exportTest
 * makes that folder from the file name through mediaFolderOf, decodes each "dir|scrambled" line
 * into a TQuest, rewrites and copies its picture and sound names, then passes the list to
 * formatTextExport or formatXmlExport and writes the result atomically. kindName and kindOfName
 * map question kinds to the words that both formats and the importer share. exportFormatOf chooses
 * the format from the file's extension.
 */
#include "transfer/text_export.h"

#include <array>
#include <map>

#include "cp1251.h"
#include "file_util.h"
#include "line_mask.h"
#include "markup.h"
#include "media_staging.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// Indexed by kind value, so this order is part of the format: kindOfName reads these same words
// back by position.
constexpr std::array<std::string_view, 6> kKindNames = {"single", "multiple",    "value",
                                                        "string", "multistring", "pairs"};

// Marks a line break inside question text; the text format writes it as separate lines, and the
// importer joins them back with it.
constexpr std::string_view kLineBreak = "&#&";

// Position of the extension's "." in the file name part, or npos.
std::size_t extensionDot(std::string_view file) {
    // A dot in a folder name is not an extension: in "old.v2/test" the last dot comes before the
    // last slash, so the result is npos.
    auto slash = file.find_last_of("/\\");
    auto dot = file.rfind('.');
    if (dot == std::string_view::npos) return dot;
    if (slash != std::string_view::npos && dot < slash) return std::string_view::npos;
    return dot;
}

std::string fileNameOf(std::string_view file) {
    auto slash = file.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? file : file.substr(slash + 1));
}

// Clamps Count to 0..kMaxAnswers so the Right and Answer arrays are never read past their end; a
// Count of -1 gives 0.
int answerCount(const TQuest& q) {
    return q.Count < 0 ? 0 : (q.Count > kMaxAnswers ? kMaxAnswers : q.Count);
}

}  // namespace

std::string_view kindName(int kind) {
    if (kind < 0 || kind >= static_cast<int>(kKindNames.size())) return kKindNames[0];
    return kKindNames[static_cast<std::size_t>(kind)];
}

int kindOfName(std::string_view name) {
    for (std::size_t i = 0; i < kKindNames.size(); ++i)
        if (kKindNames[i] == name) return static_cast<int>(i);
    return 0;
}

// Example: "out/test.txt" gives "out/test_files", and a name with no extension, "out/test", gives
// the same.
std::string mediaFolderOf(const std::string& file) {
    auto dot = extensionDot(file);
    return (dot == std::string::npos ? file : file.substr(0, dot)) + "_files";
}

ExportFormat exportFormatOf(std::string_view file) {
    auto dot = extensionDot(file);
    // The extension is lowered with cp1251Lower, so ".XML" and ".Htm" are recognised; a name with
    // no extension gives the text format.
    std::string ext = dot == std::string_view::npos ? "" : cp1251Lower(file.substr(dot));
    if (ext == ".xml") return ExportFormat::Xml;
    if (ext == ".htm" || ext == ".html") return ExportFormat::WebPage;
    if (ext == ".sql") return ExportFormat::Sql;
    return ExportFormat::Text;
}

std::string sqlNotOfferedMessage() {
    return std::string(
        "Экспорт в формат SQL не предусмотрен. Выберите текстовый формат (*.txt) или XML (*.xml)."_cp);
}

std::string formatTextExport(const ExportHeader& header, const std::vector<TQuest>& questions) {
    std::vector<std::string> lines;
    lines.push_back(".title " + trim(header.title));
    lines.push_back(".selected " + std::to_string(header.selected));
    lines.push_back(".time " + std::to_string(header.minutes));
    for (const TQuest& q : questions) {
        lines.emplace_back(".question");
        lines.emplace_back(".text");
        // For Text "A&#&B" this writes the lines "A" and "B" under ".text".
        for (auto& l : splitLines(replaceAll(q.Text, kLineBreak, "\n"))) lines.push_back(l);
        // splitLines drops an empty last line; the reader needs one line at least.
        if (q.Text.empty() || endsWith(q.Text, kLineBreak)) lines.emplace_back();
        if (!q.Picture.empty()) lines.push_back(".picture " + q.Picture);
        if (!q.Sound.empty()) lines.push_back(".sound " + q.Sound);
        lines.push_back(".type " + std::string(kindName(q.Kind)));
        // The count line gives the number of ".answer" lines that follow, each with its Right flag
        // as 1 or 0 before the answer text.
        int count = answerCount(q);
        lines.push_back(".answers " + std::to_string(count));
        for (int i = 0; i < count; ++i)
            lines.push_back(".answer " + std::string(q.Right[i] ? "1" : "0") + " " + q.Answer[i]);
    }
    return joinLinesCrLf(lines);
}

std::string formatXmlExport(const ExportHeader& header, const std::vector<TQuest>& questions) {
    std::string out = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n";
    out += "<test title=\"" + xmlEscape(trim(header.title)) + "\" selected=\"" +
           xmlEscape(std::to_string(header.selected)) + "\" time=\"" +
           xmlEscape(std::to_string(header.minutes)) + "\">\r\n";
    for (const TQuest& q : questions) {
        out += "  <question>\r\n    <text>\r\n";
        out += xmlEscape(replaceAll(q.Text, kLineBreak, "\r\n")) + "\r\n";
        out += "    </text>\r\n";
        if (!q.Picture.empty()) out += "    <picture>" + q.Picture + "</picture>\r\n";
        if (!q.Sound.empty()) out += "    <sound>" + q.Sound + "</sound>\r\n";
        out += "    <type>" + std::string(kindName(q.Kind)) + "</type>\r\n";
        int count = answerCount(q);
        out += "    <answers count=\"" + std::to_string(count) + "\">\r\n";
        for (int i = 0; i < count; ++i)
            out += "      <answer valid=\"" + std::string(q.Right[i] ? "1" : "0") + "\">" +
                   xmlEscape(q.Answer[i]) + "</answer>\r\n";
        out += "    </answers>\r\n  </question>\r\n";
    }
    out += "</test>\r\n";
    return out;
}

bool exportTest(const std::string& file, ExportFormat format, const ExportHeader& header,
                const std::vector<std::string>& lines, bool multiTest, Messages& messages,
                bool showSuccess) {
    // The media folder is made before any line is read, so it exists even when no question has
    // media or the file write fails later.
    const std::string folder = withSlash(mediaFolderOf(file));
    if (!makeDirs(folder)) {
        messages.error(std::string("Не удалось создать папку '"_cp) + folder + "'.");
        return false;
    }

    // Numbers test directories by first appearance: the first directory seen gets 0, the next new
    // one 1, and a repeated directory keeps its number.
    std::map<std::string, int> dirNumbers;
    std::vector<TQuest> questions;
    for (const std::string& raw : lines) {
        std::string_view line = trimView(raw);
        // Blank lines and group markers carry no question. A line without "|" is read whole with
        // an empty directory, so its media are looked up relative to the working directory.
        if (line.empty() || startsWith(line, kGroupMarker)) continue;
        auto bar = line.find('|');
        std::string dir = bar == std::string_view::npos ? "" : std::string(line.substr(0, bar));
        std::string_view scrambled = bar == std::string_view::npos ? line : line.substr(bar + 1);
        auto quest = TQuest::fromLine(trim(unscrambleLine(scrambled)));
        if (!quest) continue;

        std::string prefix;
        if (multiTest) {
            auto [it, added] = dirNumbers.emplace(dir, static_cast<int>(dirNumbers.size()));
            prefix = std::to_string(it->second) + "_";
        }
        for (std::string* name : {&quest->Picture, &quest->Sound}) {
            if (name->empty()) continue;
            // A name with a folder part would read and write outside the
            // test and the media folder.
            if (!isPlainMediaName(*name)) {
                name->clear();
                continue;
            }
            std::string source = (dir.empty() ? "" : withSlash(dir)) + *name;
            *name = prefix + *name;
            // A missing source is passed over silently and its name is still written. A failed
            // copy shows an error box but neither stops the export nor changes its result.
            if (fileExists(source) && !copyFile(source, folder + *name))
                messages.error(std::string("Не удалось скопировать файл '"_cp) + source + "'.");
        }
        questions.push_back(std::move(*quest));
    }

    const bool xml = format == ExportFormat::Xml;
    std::string bytes =
        xml ? formatXmlExport(header, questions) : formatTextExport(header, questions);
    // Only folder creation and this write return false; copy errors above leave the result true.
    if (!writeFileAtomic(file, bytes)) {
        messages.error(std::string("Не удалось сохранить файл '"_cp) + file + "'.");
        return false;
    }
    if (showSuccess)
        messages.info(std::string("Файл "_cp) + fileNameOf(file) +
                      std::string(xml ? " в формате XML "_cp : " в текстовом формате "_cp) +
                      std::string("успешно сохранён."_cp));
    return true;
}

}  // namespace quizora::srv
