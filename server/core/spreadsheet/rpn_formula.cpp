/*
 * Turns a formula, built token by token in reverse Polish order, into the bytes of a FORMULA
 * record's parsed expression. The add* builders convert 1-based rows and columns to 0-based tokens
 * and pass them to add, which checks the limits for each kind. The first refusal is recorded in
 * m_error and its token is dropped, but later valid tokens are still appended. parseError works
 * out the size of the whole expression without writing it, and parsed writes it only when
 * parseError reports None: a token code and then its operands for each token, little-endian
 * through the biff helpers. Only clear forgets a refusal.
 */
#include "spreadsheet/rpn_formula.h"

#include <array>
#include <cmath>

#include "spreadsheet/biff_bytes.h"

namespace quizora::srv {

namespace {

struct FunctionEntry {
    std::string_view name;
    int number;
};

// Numbers of the built-in function table. "LG" is our name for 22, the
// natural logarithm there.
constexpr std::array<FunctionEntry, 50> kFunctions{{
    {"COUNT", 0},   {"IF", 1},      {"SUM", 4},       {"AVERAGE", 5},   {"MIN", 6},
    {"MAX", 7},     {"SIN", 15},    {"COS", 16},      {"TAN", 17},      {"ATAN", 18},
    {"PI", 19},     {"SQRT", 20},   {"EXP", 21},      {"LG", 22},       {"LOG10", 23},
    {"ABS", 24},    {"INT", 25},    {"SIGN", 26},     {"ROUND", 27},    {"MID", 31},
    {"LEN", 32},    {"TRUE", 34},   {"FALSE", 35},    {"AND", 36},      {"OR", 37},
    {"NOT", 38},    {"MOD", 39},    {"RAND", 63},     {"DATE", 65},     {"TIME", 66},
    {"DAY", 67},    {"MONTH", 68},  {"YEAR", 69},     {"WEEKDAY", 70},  {"HOUR", 71},
    {"MINUTE", 72}, {"SECOND", 73}, {"NOW", 74},      {"ATAN2", 97},    {"ASIN", 98},
    {"ACOS", 99},   {"LOG", 109},   {"LOWER", 112},   {"UPPER", 113},   {"LEFT", 115},
    {"RIGHT", 116}, {"TRIM", 118},  {"REPLACE", 119}, {"PRODUCT", 183}, {"TRUNC", 197},
}};

// Token codes of the parsed expression.
constexpr unsigned kPtgAttr = 0x19;
// Option byte written after kPtgAttr to mark a SUM of one argument; the third byte of that token
// is 0.
constexpr unsigned kPtgAttrSum = 0x10;
constexpr unsigned kPtgInt = 0x1E;
constexpr unsigned kPtgNum = 0x1F;
constexpr unsigned kPtgArea = 0x25;
// Function token carrying its argument count and function number, 3 bytes in all.
constexpr unsigned kPtgFuncVar = 0x42;
constexpr unsigned kPtgRef = 0x44;
constexpr unsigned kPtgAdd = 0x03;
constexpr unsigned kPtgSub = 0x04;
constexpr unsigned kPtgMul = 0x05;
constexpr unsigned kPtgDiv = 0x06;

// Byte limit for the whole parsed expression, checked by parseError.
constexpr std::size_t kMaxExpression = 255;
// Bits 14 and 15 of a reference's row word flag relative rows and columns;
// ours are absolute.
constexpr unsigned kRowMask = 0x3FFF;

// Halves go to the even neighbour (the default rounding mode).
double roundEven(double v) {
    // nearbyint rounds in the current rounding mode, so 2.5 gives 2 and 3.5 gives 4; add and
    // parsed both round through here, so the value that is checked is the value that is written.
    return std::nearbyint(v);
}

// 1-based bounds: row 16384 becomes 0-based 16383, the largest value kRowMask keeps.
bool inRows(int row) {
    return row >= 1 && row <= TRPNFormula::kMaxRows;
}
bool inColumns(int column) {
    return column >= 1 && column <= TRPNFormula::kMaxColumns;
}

}  // namespace

std::string_view rpnErrorText(RpnError error) {
    switch (error) {
        case RpnError::None:
            return "no error";
        case RpnError::TooManyTokens:
            return "more than 100 tokens";
        case RpnError::UnknownFunction:
            return "unknown function name";
        case RpnError::BadArgCount:
            return "argument count out of range";
        case RpnError::BadKind:
            return "unknown token kind";
        case RpnError::OutOfRange:
            return "row, column or integer out of range";
        case RpnError::TooLong:
            return "parsed expression longer than 255 bytes";
        case RpnError::Empty:
            return "empty formula";
    }
    return "unknown error";
}

// Linear, case-sensitive search of the 50-entry table: "SUM" is found, "sum" is not.
std::optional<int> rpnFunctionNumber(std::string_view name) {
    for (const auto& f : kFunctions)
        if (f.name == name) return f.number;
    return std::nullopt;
}

void TRPNFormula::clear() {
    m_tokens.clear();
    m_error = RpnError::None;
}

// Keeps only the first error, so error() reports the earliest cause; always returns false so a
// builder can return the call directly.
bool TRPNFormula::refuse(RpnError error) {
    if (m_error == RpnError::None) m_error = error;
    return false;
}

// Checked 1-based here and again 0-based in add; column 256 becomes 255, which fits the byte
// field.
bool TRPNFormula::addReference(int row, int column) {
    if (!inRows(row) || !inColumns(column)) return refuse(RpnError::OutOfRange);
    TRPNToken t;
    t.kind = kRpnReference;
    t.row = static_cast<std::uint16_t>(row - 1);
    t.column = static_cast<std::uint8_t>(column - 1);
    return add(t);
}

// No check that first comes before last; a reversed rectangle is stored as given.
bool TRPNFormula::addArea(int firstRow, int firstColumn, int lastRow, int lastColumn) {
    if (!inRows(firstRow) || !inRows(lastRow) || !inColumns(firstColumn) || !inColumns(lastColumn))
        return refuse(RpnError::OutOfRange);
    TRPNToken t;
    t.kind = kRpnArea;
    t.row = static_cast<std::uint16_t>(firstRow - 1);
    t.lastRow = static_cast<std::uint16_t>(lastRow - 1);
    t.column = static_cast<std::uint8_t>(firstColumn - 1);
    t.lastColumn = static_cast<std::uint8_t>(lastColumn - 1);
    return add(t);
}

// The int is kept in the double field; add refuses it unless it rounds into 0..65535.
bool TRPNFormula::addInteger(int value) {
    TRPNToken t;
    t.kind = kRpnInteger;
    t.value = value;
    return add(t);
}

bool TRPNFormula::addReal(double value) {
    TRPNToken t;
    t.kind = kRpnReal;
    t.value = value;
    return add(t);
}

// Only kinds without operands pass; kRpnReal gives a real token with the value 0, which still
// takes 9 bytes.
bool TRPNFormula::addOperator(int kind) {
    switch (kind) {
        case kRpnReal:
        case kRpnAdd:
        case kRpnSubtract:
        case kRpnDivide:
        case kRpnMultiply:
        case kRpnSum:
            break;
        default:
            return refuse(RpnError::BadKind);
    }
    TRPNToken t;
    t.kind = static_cast<std::uint8_t>(kind);
    return add(t);
}

// Name and argument count are checked in add, not here.
bool TRPNFormula::addFunction(std::string_view name, int argCount) {
    TRPNToken t;
    t.kind = kRpnFunction;
    t.name = std::string(name);
    t.argCount = argCount;
    return add(t);
}

bool TRPNFormula::add(const TRPNToken& token) {
    // The count is checked before the kind, so a 101st token is refused as TooManyTokens whatever
    // it holds.
    if (count() >= kMaxTokens) return refuse(RpnError::TooManyTokens);
    switch (token.kind) {
        case kRpnReference:
            // A token passed in directly can carry any 16-bit row; above 0x3FFF it would reach the
            // relative flags, so it is refused.
            if (token.row > kRowMask) return refuse(RpnError::OutOfRange);
            break;
        case kRpnArea:
            if (token.row > kRowMask || token.lastRow > kRowMask)
                return refuse(RpnError::OutOfRange);
            break;
        case kRpnInteger: {
            const double v = roundEven(token.value);
            // The negated test also refuses NaN, which fails both comparisons.
            if (!(v >= 0 && v <= 0xFFFF)) return refuse(RpnError::OutOfRange);
            break;
        }
        case kRpnFunction:
            if (!rpnFunctionNumber(token.name)) return refuse(RpnError::UnknownFunction);
            if (token.argCount < 0 || token.argCount > 0xFF) return refuse(RpnError::BadArgCount);
            break;
        case kRpnReal:
        case kRpnAdd:
        case kRpnSubtract:
        case kRpnDivide:
        case kRpnMultiply:
        case kRpnSum:
            break;
        default:
            return refuse(RpnError::BadKind);
    }
    m_tokens.push_back(token);
    return true;
}

// Adds up each token's written size without encoding it: reference 4 (code, row word, column
// byte), area 7, real 9, integer, function and sum 3, each operator 1. An area, a function, an
// integer and a function come to 7 + 3 + 3 + 3 = 16 bytes.
RpnError TRPNFormula::parseError() const {
    // A recorded refusal takes precedence over the empty and size checks.
    if (m_error != RpnError::None) return m_error;
    if (m_tokens.empty()) return RpnError::Empty;
    std::size_t size = 0;
    for (const auto& t : m_tokens) {
        switch (t.kind) {
            case kRpnReference:
                size += 4;
                break;
            case kRpnArea:
                size += 7;
                break;
            case kRpnReal:
                size += 9;
                break;
            case kRpnInteger:
            case kRpnFunction:
            case kRpnSum:
                size += 3;
                break;
            default:
                size += 1;
                break;
        }
    }
    return size > kMaxExpression ? RpnError::TooLong : RpnError::None;
}

// Writes the tokens in stored order; the result's length equals the size parseError computed.
std::optional<std::string> TRPNFormula::parsed() const {
    if (parseError() != RpnError::None) return std::nullopt;
    using namespace biff;
    std::string out;
    for (const auto& t : m_tokens) {
        switch (t.kind) {
            case kRpnReference:
                putByte(out, kPtgRef);
                // The row is masked to 14 bits, leaving the relative flags clear so the reference
                // is absolute.
                putWord(out, t.row & kRowMask);
                putByte(out, t.column);
                break;
            case kRpnArea:
                putByte(out, kPtgArea);
                putWord(out, t.row & kRowMask);
                putWord(out, t.lastRow & kRowMask);
                putByte(out, t.column);
                putByte(out, t.lastColumn);
                break;
            case kRpnReal:
                putByte(out, kPtgNum);
                putDouble(out, t.value);
                break;
            case kRpnInteger:
                putByte(out, kPtgInt);
                // The value passed the range check in add after the same rounding, so the cast
                // fits a word.
                putWord(out, static_cast<unsigned>(roundEven(t.value)));
                break;
            case kRpnAdd:
                putByte(out, kPtgAdd);
                break;
            case kRpnSubtract:
                putByte(out, kPtgSub);
                break;
            case kRpnDivide:
                putByte(out, kPtgDiv);
                break;
            case kRpnMultiply:
                putByte(out, kPtgMul);
                break;
            case kRpnFunction:
                putByte(out, kPtgFuncVar);
                // The argument count byte comes before the function number; add already found the
                // name, so the lookup below has a value.
                putByte(out, static_cast<unsigned>(t.argCount));
                putByte(out, static_cast<unsigned>(*rpnFunctionNumber(t.name)));
                break;
            case kRpnSum:
                putByte(out, kPtgAttr);
                putByte(out, kPtgAttrSum);
                putByte(out, 0);
                break;
        }
    }
    return out;
}

}  // namespace quizora::srv
