#pragma once
// Tools on top of the web page export: the paths the pages use for their
// companions, the export of every test of a root one page at a time, and
// the variants generator that turns a multi-test into a series of pages
// whose questions differ from page to page.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "messages.h"
#include "random_source.h"
#include "selection/run_question_list.h"
#include "test_dir.h"
#include "transfer/web_export.h"

namespace quizora::srv {

// The settings window edits a copy; only OK writes it back, so closing the
// window any other way keeps the values it had when it opened.
class WebExportPathsEdit {
public:
    explicit WebExportPathsEdit(WebExportPaths& live) : m_live(live), m_fields(live) {}

    WebExportPaths& fields() { return m_fields; }
    // "Вставить стандартные пути для сайта".
    void insertSitePaths();
    // "Очистить пути".
    void clearPaths();
    void ok() { m_live = m_fields; }

private:
    WebExportPaths& m_live;
    WebExportPaths m_fields;
};

// The file name the batch window offers for a catalog entry: a prefix from
// its first characters, then the first run of digits and what follows it up
// to the next blank.
std::string suggestedPageName(std::string_view entry);

// A name typed into "Имя файла" must stay inside the chosen folder: no
// folder parts, no "." or "..". Empty when it may be used, else the message.
std::string pageNameProblem(std::string_view name);

enum class PageExtension { Htm, Html };

struct BatchOffer {
    std::size_t index = 0;  // position among the root's tests
    std::string entry;      // the catalog entry's text
    std::string title;      // shown in bold
    std::string suggestedName;
};

struct BatchAnswer {
    enum Choice { Ok, Skip, Close } choice = Skip;
    std::string name;  // "Имя файла" as the user left it
    PageExtension extension = PageExtension::Htm;
    // "Каталог для группы тестов" as the window shows it: chosen anew with
    // its folder button, the pages go there from this answer on. Empty
    // keeps the folder.
    std::string folder;
};

// The catalog and the batch window as the export sees them.
class BatchExportHost {
public:
    virtual ~BatchExportHost() = default;
    // Selects the test as a click in the catalog would; gives the lines of
    // its current selection ("dir|line").
    virtual std::vector<std::string> selectTest(const TestEntry& entry,
                                                const std::string& testDir) = 0;
    // Shown once, after the first test is selected.
    virtual void editPaths(WebExportPaths& /*paths*/) {}
    // The window shows the offer and waits for a button.
    virtual BatchAnswer offer(const BatchOffer& offer) = 0;
};

struct BatchExportRequest {
    std::string testsRoot;
    std::string outputFolder;  // empty: the program's directory
    std::string programDir;
    std::string homePage;  // the pages' link to the product's site, if any
};

// Offers every test of the root in turn; OK saves the test's current
// selection as outputFolder/name.ext, "Пропустить" goes on. A name that
// would leave the folder is refused with a message and offered again.
// Returns the number of pages saved.
int runBatchExport(const BatchExportRequest& request, WebExportPaths& paths, BatchExportHost& host,
                   Messages& messages, RandomSource& random);

// How many variants can be built with no question repeated: the smallest
// pool size div count over the parts; 0 without parts.
int allDifferentVariants(const std::vector<MultiTestPool>& pools);
// "Можно построить N вариантов, где все задания разные."
std::string variantsInfoLine(int variants);

enum class VariantDraw { Random, InOrder };

// The questions of variant p (from 1): per part, count of its pool either
// drawn at random (keeping the pool's order) or taken in turn from
// position count * (p - 1), wrapping round.
std::vector<std::string> drawVariant(const std::vector<MultiTestPool>& pools, int p,
                                     VariantDraw draw, RandomSource& random);

struct VariantsRequest {
    std::vector<MultiTestPool> pools;
    int variants = 1;
    std::string name;    // "Название теста"
    std::string folder;  // where var1.htm, var2.htm, ... go
    VariantDraw draw = VariantDraw::InOrder;
    // The window asks once for the series (Cancel stops it before this).
    ShowWrongAnswers showWrong = ShowWrongAnswers::Ask;
    WebExportPaths paths;
    std::string homePage;  // the pages' link to the product's site, if any
};

// Saves var1.htm .. varN.htm; returns how many were saved.
int generateVariants(const VariantsRequest& request, Messages& messages, RandomSource& random);

}  // namespace quizora::srv
