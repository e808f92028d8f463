// Writes every test of a tests root, and a small fixture test, as
// self-checking pages for the browser check:
//   web_export_pages <tests root> <output folder>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cp1251.h"
#include "file_util.h"
#include "line_mask.h"
#include "quest.h"
#include "test_dir.h"
#include "transfer/web_export.h"

using namespace quizora;
using namespace quizora::srv;

namespace {

// Builds a question with one answer, marked right through Right[0] = 1, so the page has a single
// accepted entry to check typed text against.
TQuest typed(int kind, std::string_view text, std::string_view answer) {
    TQuest q;
    q.Kind = static_cast<std::uint8_t>(kind);
    q.Text = std::string(text);
    q.Count = 1;
    q.Answer[0] = std::string(answer);
    q.Right[0] = 1;
    return q;
}

// Exports with reportSaved off and silent messages, so nothing is shown; true only when
// saveWebPage returns Saved, any other result counts as failure.
bool save(const std::string& file, std::vector<std::string> questions, std::string title,
          ShowWrongAnswers show) {
    WebExportRequest r;
    r.fileName = file;
    r.questions = std::move(questions);
    r.title = std::move(title);
    r.showWrong = show;
    r.reportSaved = false;
    SilentMessages messages;
    StdRandom random;
    return saveWebPage(r, messages, random) == WebExportResult::Saved;
}

}  // namespace

// Exits with 2 on a wrong argument count, 1 at the first test that cannot be read or saved
// (earlier pages stay written), 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: web_export_pages <tests root> <output folder>\n");
        return 2;
    }
    const std::string root = withSlash(argv[1]);
    const std::string out = withSlash(argv[2]);
    std::filesystem::create_directories(out);
    SilentMessages messages;
    int pages = 0;
    for (const auto& entry : listTests(root)) {
        // The page is named after the entry's folder, e.g. folder "geo" under the root becomes
        // "geo.htm" in the output folder.
        std::string folder = folderOfEntry(entry.text, nullptr);
        std::string dir = root + folder;
        auto lines = readRawLines(dir, messages);
        auto description = readDescription(dir);
        if (!lines || !description) {
            std::fprintf(stderr, "cannot read %s\n", dir.c_str());
            return 1;
        }
        if (!save(out + folder + ".htm", prefixWithDir(dir, *lines), description->title,
                  ShowWrongAnswers::Yes))
            return 1;
        ++pages;
    }
    // Typed answers the samples lack: alternatives, case and spaces, and a
    // number that must be typed as it stands.
    std::vector<std::string> fixture;
    // Each fixture question becomes "fixture|" followed by its line passed through scrambleLine,
    // the same form as the prefixed test lines.
    for (const auto& q : {typed(kKindString, "Столица России?"_cp, "Москва$%$Moscow"_cp),
                          typed(kKindNumber, "Двенадцать цифрами?"_cp, "12")})
        fixture.push_back("fixture|" + scrambleLine(q.toLine()));
    // The same fixture goes out twice, showing and hiding wrong answers; if the first save fails,
    // the quiet page is not attempted.
    if (!save(out + "fixture.htm", fixture, std::string("Проверка ответов"_cp),
              ShowWrongAnswers::Yes) ||
        !save(out + "fixture-quiet.htm", fixture, std::string("Проверка ответов"_cp),
              ShowWrongAnswers::No))
        return 1;
    std::printf("%d sample pages and 2 fixture pages in %s\n", pages, out.c_str());
    return 0;
}
