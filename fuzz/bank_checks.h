/*
 * Prints what went wrong and aborts when an imported bank read breaks a rule that every stored
 * question must keep, so a fuzzer reports the input that caused it. checkBankRead walks each
 * question and its media and fails on the first broken rule.
 */
#pragma once
// What every question read from another system's bank must be, whatever
// the bytes: a record our programs can store, show and score.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "banks/bank_import.h"
#include "media_staging.h"

namespace quizora::fuzzing {

// Aborting, rather than returning, makes the fuzzer record the current input as a crash.
[[noreturn]] inline void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

inline void checkBankRead(const srv::BankRead& read) {
    // A read either reports an error or yields questions, never both.
    if (!read.error.empty() && !read.questions.empty()) fail("error with questions", read.error);
    for (const auto& bq : read.questions) {
        const TQuest& q = bq.quest;
        // Kind must lie in 0..5 and Count in 1..kMaxAnswers; the answer loop below indexes Answer
        // and Right only below Count.
        if (q.Kind > 5 || q.Count < 1 || q.Count > kMaxAnswers) fail("kind or count", q.toLine());
        if (q.Text.empty()) fail("empty text", q.toLine());
        if (q.Text.find("%%") != std::string::npos) fail("variables section", q.Text);
        int right = 0;
        bool fullPair = false;
        for (int i = 0; i < q.Count; ++i) {
            const auto& a = q.Answer[static_cast<std::size_t>(i)];
            right += q.Right[static_cast<std::size_t>(i)];
            const auto mark = a.find("&#&");
            // A full pair needs text on both sides of the mark: in "a&#&b" the mark is at 1 and
            // 1+3 < 5 holds, but in "a&#&" 1+3 < 4 fails.
            if (mark != std::string::npos && mark > 0 && mark + 3 < a.size()) fullPair = true;
        }
        if ((q.Kind == kKindOne || q.Kind == kKindAll) && right == 0) fail("no right", q.toLine());
        if (q.Kind == kKindMatching && !fullPair) fail("no full pair", q.toLine());
        if (!TQuest::fromLine(q.toLine())) fail("line does not read back", q.toLine());
        // A question with no picture needs no media; otherwise one media name must equal the
        // picture.
        bool pictureAmongMedia = q.Picture.empty();
        for (const auto& m : bq.media) {
            if (!isPlainMediaName(m.name)) fail("media name", m.name);
            pictureAmongMedia = pictureAmongMedia || m.name == q.Picture;
        }
        if (!pictureAmongMedia) fail("picture without its file", q.Picture);
    }
}

}  // namespace quizora::fuzzing
