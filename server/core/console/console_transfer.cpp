// The open test leaving the program (text, XML, web page, Moodle XML, QTI, a
// whole root, the variants of a multi-test) and questions coming in.

#include <algorithm>

#include "banks/bank_import.h"
#include "console/console.h"
#include "cp1251.h"
#include "file_util.h"
#include "test_dir.h"
#include "text_util.h"
#include "transfer/text_export.h"

namespace quizora::srv {

namespace {

// The import shows every question in the question editor; a question that
// comes back without text is not taken.
class EditorConfirmation : public QuestionConfirmation {
public:
    explicit EditorConfirmation(QuestionEditor& editor) : m_editor(editor) {}
    std::optional<TQuest> confirm(const TQuest& quest, const std::string& testDir) override {
        auto edited = m_editor.edit(quest, testDir);
        if (!edited || trimView(edited->Text).empty()) return std::nullopt;
        return edited;
    }

private:
    QuestionEditor& m_editor;
};

}  // namespace

std::optional<std::string> Console::questionFileDir() {
    const auto& open = m_catalog.openTest();
    const std::string dir = open ? open->dir : std::string();
    if (dir.empty() || !fileExists(dir + std::string(kQuestionFile))) {
        m_env.messages.error(std::string("Файл 'test.tst' с вопросами не найден в каталоге '"_cp) +
                             dir + "'.");
        return std::nullopt;
    }
    return dir;
}

bool Console::exportTest(const std::string& file) {
    if (const auto bank = bankExportFormatOf(file)) return exportBank(file, *bank);
    const ExportFormat format = exportFormatOf(file);
    if (format == ExportFormat::Sql) {
        m_env.messages.error(sqlNotOfferedMessage());
        return false;
    }
    const bool multi = multiTestOn();
    if (!multi && !questionFileDir()) return false;

    // Asked before anything is written, so that Cancel saves nothing.
    bool showWrong = true;
    if (format == ExportFormat::WebPage) {
        const Reply reply = m_env.messages.askCancel(std::string(showWrongQuestion()));
        if (reply == Reply::Cancel) return false;
        showWrong = reply == Reply::Yes;
    }
    // The export reads the saved questions.
    if (!m_catalog.savePendingOrder()) return false;
    const RunQuestionList pool = buildQuestionPool(true);

    if (format == ExportFormat::WebPage) {
        WebExportRequest request;
        request.fileName = file;
        request.questions = pool.lines;
        request.title = shortTitle();
        request.showWrong = showWrong ? ShowWrongAnswers::Yes : ShowWrongAnswers::No;
        request.paths = m_webPaths;
        request.multiTest = multi;
        return saveWebPage(request, m_env.messages, m_env.random) == WebExportResult::Saved;
    }
    const ExportHeader header{shortTitle(), m_panel.count(), m_panel.minutes()};
    return srv::exportTest(file, format, header, pool.lines, multi, m_env.messages);
}

bool Console::exportBank(const std::string& file, BankExportFormat format) {
    // As the text export: the questions a session would get, a multi-test's
    // composition with its media prefixes.
    const bool multi = multiTestOn();
    if (!multi && !questionFileDir()) return false;
    if (!m_catalog.savePendingOrder()) return false;
    const RunQuestionList pool = buildQuestionPool(true);
    return srv::exportBank(file, format, shortTitle(), pool.lines, multi, m_env.messages);
}

bool Console::exportWebPage(const std::string& file) {
    if (exportFormatOf(file) != ExportFormat::WebPage)
        m_env.messages.warning(std::string(
            "Веб-страница должна быть сохранена с расширением .htm или .html. Вы задали имя файла "
            "с другим расширением. Текущий тест будет экспортирован в текстовом формате. "_cp));
    return exportTest(file);
}

ImportResult Console::importQuestions(
    const std::function<std::optional<std::string>()>& chooseFile) {
    ImportResult result;
    const auto& open = m_catalog.openTest();
    if (!open) return result;
    if (!m_catalog.buttons().add) {
        // The test's questions were not read: saving the imported ones
        // would overwrite them.
        m_env.messages.error(std::string("Вопросы теста '"_cp) + open->title +
                             std::string("' не прочитаны, импорт в этот тест невозможен."_cp));
        return result;
    }
    if (!askImportInto(open->entry.text, m_env.messages)) return result;
    const std::optional<std::string> file = chooseFile ? chooseFile() : std::nullopt;
    if (!file) return result;

    // Every added question saves the whole list, so it must be the list as
    // shown, in its order, before the first one joins it.
    if (!m_catalog.savePendingOrder()) return result;
    const std::string dir = open->dir;
    std::vector<TQuest> questions = m_catalog.questions().questions();
    EditorConfirmation confirmation(m_env.editor);
    // Our text format or another system's bank, by the file's extension
    // and content.
    const BankImportResult bank =
        importBank(*file, std::nullopt, dir, questions, confirmation, m_env.messages);
    result.read = bank.read;
    result.added = bank.added;
    result.cancelled = bank.cancelled;
    if (result.added == 0) return result;

    // The list as saved, with the new questions at its end; the last one
    // selected and the counters refreshed as after adding a question.
    m_catalog.openTest(m_catalog.openIndex());
    const int total = m_catalog.questions().size();
    if (!multiTestOn()) m_panel.resetToAllQuestions(total);
    m_multiTest.refresh();
    if (total > 0) m_catalog.press(total - 1, KeyMods{});
    return result;
}

// --- a whole root and the variants generator

namespace {

// The batch export selects each test as a click in the catalog would.
class CatalogBatchHost : public BatchExportHost {
public:
    CatalogBatchHost(BatchWindow& window,
                     std::function<std::vector<std::string>(const TestEntry&)> select)
        : m_window(window), m_select(std::move(select)) {}
    std::vector<std::string> selectTest(const TestEntry& entry, const std::string&) override {
        return m_select(entry);
    }
    void editPaths(WebExportPaths& paths) override { m_window.editPaths(paths); }
    BatchAnswer offer(const BatchOffer& offer) override { return m_window.offer(offer); }

private:
    BatchWindow& m_window;
    std::function<std::vector<std::string>(const TestEntry&)> m_select;
};

}  // namespace

int Console::batchExport(BatchWindow& window, const std::string& outputFolder) {
    const std::string root = m_catalog.rootDir();
    if (root.empty()) {
        m_env.messages.warning(std::string("В выбранном каталоге нет ни одного теста!"_cp));
        return 0;
    }
    CatalogBatchHost host(window, [this](const TestEntry& entry) {
        const auto& tests = m_catalog.tests();
        const auto found = std::find(tests.begin(), tests.end(), entry);
        if (found != tests.end()) m_catalog.openTest(static_cast<int>(found - tests.begin()));
        const auto& open = m_catalog.openTest();
        if (!open || open->entry.text != entry.text || open->dir.empty())
            return std::vector<std::string>{};
        return buildSingleTestList(open->dir, open->title, m_panel, true, m_env.random,
                                   m_env.messages)
            .lines;
    });
    BatchExportRequest request;
    request.testsRoot = root;
    request.outputFolder = outputFolder;
    request.programDir = m_env.folders.data;
    return runBatchExport(request, m_webPaths, host, m_env.messages, m_env.random);
}

VariantsSetup Console::variantsSetup() {
    VariantsSetup setup;
    if (!multiTestOn()) return setup;
    setup.pools = buildMultiTestPools(m_catalog.rootDir(), m_multiTest.subTests(), m_env.messages);
    setup.allDifferent = allDifferentVariants(setup.pools);
    setup.infoLine = variantsInfoLine(setup.allDifferent);
    setup.title = m_multiTest.name();
    return setup;
}

int Console::generateVariants(VariantsRequest request) {
    request.paths = m_webPaths;
    return srv::generateVariants(request, m_env.messages, m_env.random);
}

}  // namespace quizora::srv
