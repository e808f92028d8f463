// Question texts come from test files anyone can edit. Every rendering must
// take any bytes; the XHTML must stay well-formed, the RTF's braces
// balanced, and short texts must render exactly as the literal rules do.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../tests/common/markup_reference.h"
#include "../tests/common/xhtml_check.h"
#include "markup.h"
#include "text_util.h"

namespace {

// Question texts are far shorter; longer inputs only slow the fuzzer down.
constexpr std::size_t kMaxFuzzInput = 64 * 1024;
// The literal rules are quadratic; compare only on short inputs.
constexpr std::size_t kMaxCompared = 512;

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

void checkXhtml(const std::string& html) {
    std::string problem = quizora::testing::xhtmlProblem(html);
    if (!problem.empty()) fail("malformed XHTML", problem + " in " + html);
}

void checkRtfBraces(const std::string& doc) {
    long depth = 0;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        if (doc[i] == '\\') {
            ++i;
        } else if (doc[i] == '{') {
            ++depth;
        } else if (doc[i] == '}' && --depth < 0) {
            fail("RTF brace closes nothing", doc);
        }
    }
    if (depth != 0) fail("RTF braces left open", doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxFuzzInput) return 0;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    int adjust = size > 0 ? static_cast<unsigned char>(text[0]) % 7 - 3 : 0;

    std::string rtf = quizora::renderRtf(text, 12, adjust);
    checkRtfBraces(rtf);
    std::string plain = quizora::renderPlain(text);
    std::string label = quizora::listLabel(7, text);
    if (quizora::renumberLabel(label, 12).substr(0, 4) != "12. ") fail("renumber", label);
    (void)quizora::splitNumberPrefix(text);
    (void)quizora::xmlEscape(text);

    std::string escaped = quizora::htmlEscape(text);
    std::string withBreaks = quizora::replaceAll(escaped, "&#&", "<br/>");
    std::string html = quizora::renderHtml(withBreaks);
    checkXhtml(html);
    checkXhtml(quizora::renderHtml(escaped));

    if (size <= kMaxCompared) {
        if (rtf != quizora::testing::referenceRtf(text, 12, adjust)) fail("RTF differs", rtf);
        if (plain != quizora::testing::referencePlain(text)) fail("plain differs", plain);
        if (html != quizora::testing::referenceHtml(withBreaks)) fail("XHTML differs", html);
    }
    return 0;
}
