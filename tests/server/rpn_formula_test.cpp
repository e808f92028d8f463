/*
 * Checks TRPNFormula, which collects formula tokens one at a time and writes them through parsed()
 * as one byte image, or nothing when it cannot. error() keeps the first refused token while later
 * tokens are still taken; parseError() gives the reason the image cannot be written, which also
 * covers an empty formula or an image that grew too long. rpnFunctionNumber maps a function name
 * to the number used in function tokens.
 */
#include "spreadsheet/rpn_formula.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "biff_reader.h"

namespace {

using namespace quizora::srv;
using quizora::testing::bytesOf;

// The double's 8 bytes in host byte order, as a real token must follow its marker byte.
std::string doubleBytes(double v) {
    std::string s(8, '\0');
    std::memcpy(s.data(), &v, 8);
    return s;
}

std::string parsedOf(const std::function<void(TRPNFormula&)>& build) {
    TRPNFormula f;
    build(f);
    EXPECT_EQ(f.error(), RpnError::None);
    // A refused formula yields "<refused>", so a failed case prints a readable mismatch instead of
    // failing on an empty optional.
    return f.parsed().value_or("<refused>");
}

TEST(RpnFormulaTest, TokenBytes) {
    struct Case {
        const char* what;
        std::function<void(TRPNFormula&)> build;
        std::string expected;
    };
    const Case cases[] = {
        {"reference, 1-based in, 0-based out", [](TRPNFormula& f) { f.addReference(25, 3); },
         bytesOf({0x44, 24, 0, 2})},
        {"reference in the last row a formula can name",
         [](TRPNFormula& f) { f.addReference(TRPNFormula::kMaxRows, 256); },
         bytesOf({0x44, 0xFF, 0x3F, 255})},
        {"area", [](TRPNFormula& f) { f.addArea(4, 2, 300, 5); },
         bytesOf({0x25, 3, 0, 0x2B, 1, 1, 4})},
        {"real", [](TRPNFormula& f) { f.addReal(0.25); }, "\x1F" + doubleBytes(0.25)},
        {"real through the operator builder", [](TRPNFormula& f) { f.addOperator(kRpnReal); },
         "\x1F" + doubleBytes(0)},
        {"integer", [](TRPNFormula& f) { f.addInteger(300); }, bytesOf({0x1E, 0x2C, 1})},
        {"operators",
         [](TRPNFormula& f) {
             // Each operator writes a single byte, in the order it was added.
             for (int k : {kRpnAdd, kRpnSubtract, kRpnDivide, kRpnMultiply}) f.addOperator(k);
         },
         bytesOf({0x03, 0x04, 0x06, 0x05})},
        {"sum of one argument", [](TRPNFormula& f) { f.addOperator(kRpnSum); },
         bytesOf({0x19, 0x10, 0x00})},
        {"functions",
         [](TRPNFormula& f) {
             f.addFunction("PI", 0);
             f.addFunction("LG", 1);
             f.addFunction("TRUNC", 2);
         },
         bytesOf({0x42, 0, 19, 0x42, 1, 22, 0x42, 2, 197})},
        {"ROUND(cell*100,0)",
         [](TRPNFormula& f) {
             f.addReference(25, 2);
             f.addInteger(100);
             f.addOperator(kRpnMultiply);
             f.addInteger(0);
             // Tokens go in postfix order: the reference and 100, the multiply, then 0 and ROUND
             // with two arguments.
             f.addFunction("ROUND", 2);
         },
         bytesOf({0x44, 24, 0, 1, 0x1E, 100, 0, 0x05, 0x1E, 0, 0, 0x42, 2, 27})},
    };
    for (const auto& c : cases) EXPECT_EQ(parsedOf(c.build), c.expected) << c.what;
}

TEST(RpnFormulaTest, IntegerTokensRoundHalvesToEven) {
    // Exact halves round to the even word (2.5 to 2, 3.5 to 4); 65535.4 rounds down and so still
    // fits in a word.
    const std::pair<double, int> cases[] = {{2.5, 2}, {3.5, 4}, {2.4, 2}, {65535.4, 65535}};
    for (auto [value, word] : cases) {
        TRPNFormula f;
        TRPNToken t;
        t.kind = kRpnInteger;
        t.value = value;
        ASSERT_TRUE(f.add(t)) << value;
        // The word is written low byte first: 300 gives 0x2C and then 1.
        EXPECT_EQ(*f.parsed(), bytesOf({0x1E, word & 0xFF, word >> 8})) << value;
    }
}

TEST(RpnFormulaTest, FunctionTable) {
    const std::pair<const char*, int> known[] = {
        {"COUNT", 0},  {"IF", 1},        {"SUM", 4},       {"AVERAGE", 5},
        {"ROUND", 27}, {"MOD", 39},      {"NOW", 74},      {"ATAN2", 97},
        {"LOG", 109},  {"REPLACE", 119}, {"PRODUCT", 183}, {"TRUNC", 197}};
    for (auto [name, number] : known) EXPECT_EQ(rpnFunctionNumber(name), number) << name;
    // Lookup is exact and case-sensitive, so lower case, a trailing space or an empty name finds
    // nothing.
    for (const char* name : {"round", "Round", "VLOOKUP", "", "SUM "})
        EXPECT_FALSE(rpnFunctionNumber(name)) << name;
}

TEST(RpnFormulaTest, RefusalsLeaveTheFormulaUnwritable) {
    struct Case {
        const char* what;
        std::function<bool(TRPNFormula&)> add;
        RpnError error;
    };
    const Case cases[] = {
        {"unknown function", [](TRPNFormula& f) { return f.addFunction("VLOOKUP", 2); },
         RpnError::UnknownFunction},
        {"lower-case name", [](TRPNFormula& f) { return f.addFunction("round", 2); },
         RpnError::UnknownFunction},
        {"argument count", [](TRPNFormula& f) { return f.addFunction("SUM", 256); },
         RpnError::BadArgCount},
        {"row 0", [](TRPNFormula& f) { return f.addReference(0, 1); }, RpnError::OutOfRange},
        {"row past the flag bits",
         [](TRPNFormula& f) { return f.addArea(1, 1, TRPNFormula::kMaxRows + 1, 1); },
         RpnError::OutOfRange},
        {"column 257", [](TRPNFormula& f) { return f.addReference(1, 257); }, RpnError::OutOfRange},
        {"negative integer", [](TRPNFormula& f) { return f.addInteger(-1); }, RpnError::OutOfRange},
        {"integer above a word", [](TRPNFormula& f) { return f.addInteger(65536); },
         RpnError::OutOfRange},
        {"reference kind through the operator builder",
         [](TRPNFormula& f) { return f.addOperator(kRpnReference); }, RpnError::BadKind},
        {"kind 10",
         [](TRPNFormula& f) {
             TRPNToken t;
             t.kind = 10;
             return f.add(t);
         },
         RpnError::BadKind},
    };
    for (const auto& c : cases) {
        TRPNFormula f;
        // One good token first, so a count of 1 proves the refused token was not added.
        ASSERT_TRUE(f.addInteger(1));
        EXPECT_FALSE(c.add(f)) << c.what;
        EXPECT_EQ(f.count(), 1) << c.what;
        EXPECT_EQ(f.error(), c.error) << c.what;
        EXPECT_FALSE(f.parsed()) << c.what;
        // A refused formula still takes tokens, but its first error stays and parsed() stays
        // empty.
        ASSERT_TRUE(f.addInteger(2)) << "later tokens are still taken";
        EXPECT_EQ(f.error(), c.error) << "the first refusal is kept";
    }
}

TEST(RpnFormulaTest, HundredTokensAtMost) {
    TRPNFormula f;
    for (int i = 0; i < TRPNFormula::kMaxTokens; ++i) ASSERT_TRUE(f.addOperator(kRpnAdd));
    EXPECT_EQ(f.parsed()->size(), 100u);
    // Once kMaxTokens tokens are in, the next one is refused with TooManyTokens.
    EXPECT_FALSE(f.addOperator(kRpnAdd));
    EXPECT_EQ(f.count(), 100);
    EXPECT_EQ(f.error(), RpnError::TooManyTokens);
    EXPECT_FALSE(f.parsed());

    f.clear();
    EXPECT_EQ(f.count(), 0);
    EXPECT_EQ(f.error(), RpnError::None);
    // clear() resets the error; with no tokens the image cannot be written, which parseError()
    // reports as Empty.
    EXPECT_EQ(f.parseError(), RpnError::Empty);
    EXPECT_TRUE(f.addOperator(kRpnAdd));
    EXPECT_TRUE(f.parsed());
}

TEST(RpnFormulaTest, ExpressionLongerThanAByteIsRefusedWhenWritten) {
    TRPNFormula f;
    for (int i = 0; i < 28; ++i) ASSERT_TRUE(f.addReal(i));  // 28 x 9 = 252 bytes
    EXPECT_EQ(f.parsed()->size(), 252u);
    // The 4-byte reference raises the image from 252 to 256 bytes, past what a byte can count; the
    // add itself succeeds with no error, and only parseError() reports TooLong.
    ASSERT_TRUE(f.addReference(1, 1));
    EXPECT_EQ(f.error(), RpnError::None);
    EXPECT_EQ(f.parseError(), RpnError::TooLong);
    EXPECT_FALSE(f.parsed());
}

}  // namespace
