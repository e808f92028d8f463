#pragma once
// Questions read from the text export format and added, one by one after
// the teacher confirms each, to the open test.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messages.h"
#include "quest.h"

namespace quizora::srv {

// A file to import holds a few thousand questions at most; larger is not
// one of ours and is not read.
inline constexpr std::size_t kMaxImportFileBytes = 16u * 1024u * 1024u;

// Shows a question before it is added: the question, possibly changed, or
// nothing when the teacher cancels it. The question editor implements it.
class QuestionConfirmation {
public:
    virtual ~QuestionConfirmation() = default;
    virtual std::optional<TQuest> confirm(const TQuest& quest, const std::string& testDir) = 0;
};

// What the catalog does after each added question: select it, refresh the
// counters. Nothing by default.
class ImportEvents {
public:
    virtual ~ImportEvents() = default;
    virtual void questionAdded(std::size_t /*index*/) {}
};

// The questions of a text export, in file order, as read (media names
// untouched).
std::vector<TQuest> parseTextImport(std::string_view bytes);

// The test title of a catalog entry text for the import question: the text
// before its last "(", trimmed.
std::string importTitleOf(std::string_view entryText);
// "Новые вопросы будут добавлены ..."; true only for Yes.
bool askImportInto(std::string_view entryText, Messages& messages);

struct ImportResult {
    bool read = false;  // the file could be read
    int added = 0;
    int cancelled = 0;
};

// Reads the file and offers each question: media named by it are copied
// from the file's media folder into testDir (asking before replacing a
// file), a confirmed question is appended to questions and the test's
// question file saved. Media names with a folder part are refused with a
// message and dropped from the question. A failed save stops the import.
ImportResult importQuestions(const std::string& file, const std::string& testDir,
                             std::vector<TQuest>& questions, QuestionConfirmation& confirmation,
                             Messages& messages, ImportEvents* events = nullptr);

}  // namespace quizora::srv
