/*
 * Copies each chosen question's picture and sound into the exchange folder, at most once per copy
 * path, and rewrites the question line to name the copy. Each line is split at its first '|' into
 * a test directory and a scrambled question. The question is then unscrambled and parsed by
 * TQuest, its media names are checked and renamed, and it is scrambled again. Lines it cannot
 * parse pass through untouched.
 */
#include "media_staging.h"

#include <set>

#include "file_util.h"
#include "line_mask.h"
#include "quest.h"
#include "text_util.h"

namespace quizora {

bool isPlainMediaName(std::string_view name) {
    if (name.empty()) return false;
    if (name.find_first_of("/\\:") != std::string_view::npos) return false;
    if (name.find("..") != std::string_view::npos) return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

std::vector<std::string> stageMedia(const std::vector<std::string>& lines,
                                    const std::string& exchangeFolder, int sessionNumber,
                                    bool multiTest) {
    const std::string target = withSlash(exchangeFolder);
    const std::string suffix = "." + std::to_string(sessionNumber);
    std::vector<std::string> dirs;  // in order of first appearance
    std::set<std::string> copied;   // one copy per file, however many questions share it
    std::vector<std::string> out;
    out.reserve(lines.size());

    for (const std::string& line : lines) {
        std::string_view trimmed = trimView(line);
        std::size_t bar = trimmed.find('|');
        if (startsWith(trimmed, kGroupMarker) || bar == std::string_view::npos) {
            out.push_back(line);
            continue;
        }
        std::string dir(trimmed.substr(0, bar));
        std::string body = unscrambleLine(trimmed.substr(bar + 1));
        auto quest = TQuest::fromLine(trimView(body));
        if (!quest) {
            out.push_back(line);
            continue;
        }

        std::string prefix;
        if (multiTest) {
            std::size_t index = 0;
            while (index < dirs.size() && dirs[index] != dir) ++index;
            if (index == dirs.size()) dirs.push_back(dir);
            prefix = std::to_string(index) + "_";
        }
        // Without a directory there is nothing to copy from; the current
        // folder is no place to take files from.
        const std::string source = dir.empty() ? dir : withSlash(dir);

        for (std::string* name : {&quest->Picture, &quest->Sound}) {
            if (name->empty()) continue;
            if (!isPlainMediaName(*name)) {
                name->clear();
                continue;
            }
            // With target "x/", prefix "1_", name "p.png" and session 7, this is "x/1_p.png.7".
            // The name in the line becomes "1_p.png" even when no copy is made.
            std::string copy = target + prefix + *name + suffix;
            if (!dir.empty() && copied.insert(copy).second) copyFile(source + *name, copy);
            *name = prefix + *name;
        }
        out.push_back(scrambleLine(quest->toLine()));
    }
    return out;
}

}  // namespace quizora
