/*
 * Exports tests as web pages. runBatchExport walks every test under a root, asks the host for each
 * one's page name and folder, and saves it with saveWebPage. The variant functions build a
 * numbered series of pages, each drawing questions from several pools. A rejected name keeps the
 * same test on offer, Skip moves on and Close ends the batch. The folder chosen for one test
 * carries over to the next, and the export paths are edited once, after the first test is
 * selected.
 */
#include "transfer/batch_export.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "cp1251.h"
#include "file_util.h"
#include "text_util.h"
#include "word_forms.h"

namespace quizora::srv {

void WebExportPathsEdit::insertSitePaths() {
    m_fields = {"/css", "/js", "/images"};
}

void WebExportPathsEdit::clearPaths() {
    m_fields = {};
}

// The first letter sets a prefix, a leading language label overrides it, and the first run from a
// digit up to the next space is appended. "C++: 12 loops" gives "cpp12". With no digit, both
// iterators are end and only the prefix is returned.
std::string suggestedPageName(std::string_view entry) {
    const std::string text = trim(entry);
    std::string prefix;
    if (!text.empty()) {
        const char c = text.front();
        if (c == 'A' || c == 'a') prefix = "a";
        if (c == 'B' || c == 'b') prefix = "b";
        // The _cp literals are single-byte cp1251 text, so their first byte is the whole letter.
        if (c == "А"_cp[0] || c == "а"_cp[0]) prefix = "a";
        if (c == "П"_cp[0] || c == "п"_cp[0]) prefix = "p";
    }
    // Later rules win over earlier ones.
    for (std::string_view p : {"Язык C:"_cp, std::string_view("C:"), "Си:"_cp})
        if (startsWith(text, p)) prefix = "c";
    for (std::string_view p : {"Язык C++:"_cp, std::string_view("C++:")})
        if (startsWith(text, p)) prefix = "cpp";
    for (std::string_view p : {"Язык Питон:"_cp, std::string_view("Python:")})
        if (startsWith(text, p)) prefix = "py";

    const auto digit = std::find_if(text.begin(), text.end(), isDigit);
    const auto blank = std::find(digit, text.end(), ' ');
    return prefix + std::string(digit, blank);
}

// An empty result means the name is usable: not empty, not "." or "..", and without a separator,
// colon or NUL.
std::string pageNameProblem(std::string_view name) {
    const bool bad = name.empty() || name == "." || name == ".." ||
                     name.find_first_of("/\\:") != std::string_view::npos ||
                     name.find('\0') != std::string_view::npos;
    if (!bad) return {};
    return std::string("Имя файла '"_cp) + std::string(name) +
           std::string("' должно быть простым именем файла, без каталогов."_cp);
}

namespace {

std::string extensionText(PageExtension e) {
    // Any value other than Html gives "htm".
    return e == PageExtension::Html ? "html" : "htm";
}

}  // namespace

int runBatchExport(const BatchExportRequest& request, WebExportPaths& paths, BatchExportHost& host,
                   Messages& messages, RandomSource& random) {
    const std::vector<TestEntry> tests = listTests(request.testsRoot);
    // No tests gives a warning and nothing saved.
    if (tests.empty()) {
        messages.warning(std::string("В выбранном каталоге нет ни одного теста!"_cp));
        return 0;
    }
    // The program folder is the default when no output folder is given.
    std::string folder = request.outputFolder.empty() ? request.programDir : request.outputFolder;
    const std::string root = withSlash(request.testsRoot);

    int saved = 0;
    for (std::size_t i = 0; i < tests.size(); ++i) {
        const TestEntry& entry = tests[i];
        const std::string testDir = root + folderOfEntry(entry.text, nullptr) + "/";
        const std::vector<std::string> lines = host.selectTest(entry, testDir);
        // The paths are edited only after the first test's selectTest, and every later page reuses
        // them.
        if (i == 0) host.editPaths(paths);

        BatchOffer offer;
        offer.index = i;
        offer.entry = entry.text;
        offer.title = trim(titleOfEntry(entry.text, &messages));
        offer.suggestedName = suggestedPageName(entry.text);

        // The same test stays on offer until OK saves it or it is skipped.
        for (;;) {
            const BatchAnswer answer = host.offer(offer);
            // Close returns the count so far, without the closing info message.
            if (answer.choice == BatchAnswer::Close) return saved;
            // A folder given in the answer is kept for later tests, even when this one is skipped.
            if (!answer.folder.empty()) folder = answer.folder;
            if (answer.choice == BatchAnswer::Skip) break;
            // A bad name shows the error and offers the same test again, with the typed name as
            // the suggestion.
            if (const std::string problem = pageNameProblem(answer.name); !problem.empty()) {
                messages.error(problem);
                offer.suggestedName = answer.name;
                continue;
            }
            WebExportRequest page;
            page.fileName = withSlash(folder) + answer.name + "." + extensionText(answer.extension);
            page.questions = lines;
            page.title = offer.title;
            page.showWrong = ShowWrongAnswers::Yes;
            page.reportSaved = false;
            page.paths = paths;
            page.homePage = request.homePage;
            // Only Saved counts, but a failed save still moves on to the next test.
            if (saveWebPage(page, messages, random) == WebExportResult::Saved) ++saved;
            break;
        }
    }
    messages.info(std::string("Больше нет тестов для экспорта!"_cp));
    return saved;
}

// Returns the smallest whole number of lines divided by count over pools with a positive count,
// and 0 when there are none. Pools of 10 lines taking 3 and of 8 lines taking 2 give min(3, 4) =
// 3.
int allDifferentVariants(const std::vector<MultiTestPool>& pools) {
    int best = std::numeric_limits<int>::max();
    bool any = false;
    for (const auto& pool : pools) {
        if (pool.count <= 0) continue;
        any = true;
        best = std::min(best, static_cast<int>(pool.lines.size()) / pool.count);
    }
    return any ? best : 0;
}

std::string variantsInfoLine(int variants) {
    return std::string("Можно построить "_cp) + std::to_string(variants) + " " +
           variantWord(variants) + std::string(", где все задания разные."_cp);
}

// `p` counts variants from 1. Pools that take nothing or have no lines add nothing.
std::vector<std::string> drawVariant(const std::vector<MultiTestPool>& pools, int p,
                                     VariantDraw draw, RandomSource& random) {
    std::vector<std::string> out;
    for (const auto& pool : pools) {
        if (pool.count <= 0 || pool.lines.empty()) continue;
        if (draw == VariantDraw::Random) {
            // The random draw works on a copy, so the pool is left as it was for the next variant.
            std::vector<std::string> copy = pool.lines;
            drawAtRandom(copy, pool.count, random);
            out.insert(out.end(), copy.begin(), copy.end());
            continue;
        }
        const long long size = static_cast<long long>(pool.lines.size());
        const long long start = static_cast<long long>(pool.count) * (p - 1);
        for (int j = 0; j < pool.count; ++j)
            out.push_back(pool.lines[static_cast<std::size_t>((start + j) % size)]);
    }
    return out;
}

int generateVariants(const VariantsRequest& request, Messages& messages, RandomSource& random) {
    ShowWrongAnswers showWrong = request.showWrong;
    // Asked once for the whole series, and Cancel builds nothing.
    if (showWrong == ShowWrongAnswers::Ask) {
        // Asked once for the whole series; Cancel builds nothing.
        const Reply reply = messages.askCancel(std::string(showWrongQuestion()));
        if (reply == Reply::Cancel) return 0;
        showWrong = reply == Reply::Yes ? ShowWrongAnswers::Yes : ShowWrongAnswers::No;
    }
    const std::string name = trim(request.name);
    int saved = 0;
    // Variants 1 through request.variants, so zero or fewer builds no page.
    for (int p = 1; p <= request.variants; ++p) {
        WebExportRequest page;
        // Joined as a path so that a folder typed without its final
        // separator still holds the pages.
        page.fileName =
            (std::filesystem::path(request.folder) / ("var" + std::to_string(p) + ".htm")).string();
        page.questions = drawVariant(request.pools, p, request.draw, random);
        // The "<br/>" puts the variant number on its own line of the page title.
        page.title = name + std::string("<br/> Вариант "_cp) + std::to_string(p) + ".";
        page.showWrong = showWrong;
        page.reportSaved = false;
        page.paths = request.paths;
        page.homePage = request.homePage;
        page.multiTest = true;
        if (saveWebPage(page, messages, random) == WebExportResult::Saved) ++saved;
    }
    return saved;
}

}  // namespace quizora::srv
