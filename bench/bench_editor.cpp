// Saving an edited question of a 10,000-question test: the editor takes the
// question, the teacher changes its text and presses OK, the catalog puts
// it back into the list and writes the whole test file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "catalog/catalog.h"
#include "editor/editor_engine.h"
#include "file_util.h"
#include "line_mask.h"
#include "messages.h"
#include "quest.h"
#include "text_util.h"

using namespace quizora;
using namespace quizora::srv;

namespace {

// Questions in the generated test.
constexpr int kQuestions = 10000;

// The editor window as a teacher uses it: one more word, then OK.
class EngineEditor : public QuestionEditor {
public:
    // Each call adds seven characters, so the question text grows by one word per iteration and
    // every save writes a changed test.
    std::optional<TQuest> edit(const TQuest& quest, const std::string& testDir) override {
        m_engine.load(quest, testDir);
        m_engine.setMemo(m_engine.memo() + " edited");
        return m_engine.ok();
    }

private:
    SilentMessages m_messages;
    NoEditorMedia m_media;
    EditorEngine m_engine{m_messages, m_media};
};

class NoNewTest : public NewTestDialog {
public:
    // Refuses any new test.
    bool show(NewTestFields&) override { return false; }
};

struct EditFixture {
    std::string root;
    EditFixture() {
        // A random suffix keeps the roots of separate runs apart.
        root = (std::filesystem::temp_directory_path() /
                ("quizora-bench-edit-" + std::to_string(std::random_device{}())))
                   .string() +
               "/";
        const std::string dir = root + "big/";
        std::filesystem::create_directories(dir);
        writeFileAtomic(dir + "pic.bmp", std::string(1024, 'p'));
        std::vector<std::string> lines;
        lines.reserve(kQuestions);
        for (int i = 0; i < kQuestions; ++i) {
            TQuest q;
            q.Text = "Question " + std::to_string(i) +
                     " with [b]markup[/], a second line&#&and x &le; y";
            q.Kind = static_cast<std::uint8_t>(i % 6);
            // Number and string kinds hold one answer and the others hold four.
            q.Count = q.Kind == kKindNumber || q.Kind == kKindString ? 1 : 4;
            for (int a = 0; a < q.Count; ++a) {
                std::string& answer = q.Answer[static_cast<std::size_t>(a)];
                if (q.Kind == kKindNumber)
                    answer = std::to_string(i);
                else if (q.Kind == kKindMatching)
                    answer = "left " + std::to_string(a) + "&#&right";
                else
                    answer = "answer " + std::to_string(a) + "$%$alternative";
                // Kinds at or above kKindNumber flag every answer, while the rest flag only answer
                // 1.
                q.Right[static_cast<std::size_t>(a)] = q.Kind >= kKindNumber || a == 1;
            }
            // Every tenth question names pic.bmp, written above, and row 5000 is one of them.
            if (i % 10 == 0) q.Picture = "pic.bmp";
            lines.push_back(scrambleLine(q.toLine()));
        }
        // The scrambled lines are joined with CRLF into test.tst, next to a description file.
        writeFileAtomic(dir + "test.tst", joinLinesCrLf(lines));
        writeFileAtomic(dir + "test.dsc", "Big\r\n40\r\n");
    }
    ~EditFixture() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

void BM_SaveEditedQuestionOf10000(benchmark::State& state) {
    EditFixture f;
    RecentRoots roots;
    roots.append({f.root, false});
    SilentMessages messages;
    EngineEditor editor;
    NoNewTest dialog;
    Catalog catalog(roots, messages, editor, dialog);
    // Scanning the root loads its one test. The size check then confirms that all 10,000 questions
    // were read.
    catalog.scanRoot();
    if (catalog.questions().size() != kQuestions) {
        state.SkipWithError("test not loaded");
        return;
    }
    // A question with a picture, halfway down the list.
    catalog.press(kQuestions / 2, KeyMods{});
    for (auto _ : state) {
        // A negative result means the edit was not taken. The loop stops so that no further saves
        // are timed.
        if (catalog.editQuestion(KeyMods{}) < 0) {
            state.SkipWithError("edit refused");
            break;
        }
    }
}

}  // namespace

BENCHMARK(BM_SaveEditedQuestionOf10000)->Unit(benchmark::kMillisecond);
