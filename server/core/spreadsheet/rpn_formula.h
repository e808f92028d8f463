#pragma once
// Spreadsheet formulas as the worksheet file stores them: tokens in reverse
// Polish order (operands before their operator or function), turned into
// the parsed expression of a FORMULA record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quizora::srv {

enum RpnKind : std::uint8_t {
    kRpnReference = 0,  // one cell
    kRpnArea = 1,       // a rectangle of cells
    kRpnReal = 2,       // a number as a double
    kRpnInteger = 3,    // a number 0..65535
    kRpnAdd = 4,
    kRpnSubtract = 5,
    kRpnDivide = 6,
    kRpnMultiply = 7,
    kRpnFunction = 8,
    kRpnSum = 9,  // SUM of its one argument
};

// Rows and columns here are 0-based, as written.
struct TRPNToken {
    std::uint8_t kind = kRpnReference;
    std::uint16_t row = 0;
    std::uint16_t lastRow = 0;
    std::uint8_t column = 0;
    std::uint8_t lastColumn = 0;
    double value = 0;
    std::string name;  // function name, upper case
    int argCount = 0;
};

enum class RpnError {
    None,
    TooManyTokens,    // more than kMaxTokens
    UnknownFunction,  // a name outside the function table
    BadArgCount,      // not 0..255
    BadKind,          // not 0..9, or a kind the builder does not take
    OutOfRange,       // a row, column or integer the file cannot hold
    TooLong,          // the parsed expression exceeds 255 bytes
    Empty,            // no token
};

std::string_view rpnErrorText(RpnError error);

// Number of a function in the built-in function table; nothing for a name
// outside it. Names are compared exactly.
std::optional<int> rpnFunctionNumber(std::string_view name);

class TRPNFormula {
public:
    static constexpr int kMaxTokens = 100;
    // References keep bits 14 and 15 of the row word for relative flags.
    static constexpr int kMaxRows = 0x4000;
    static constexpr int kMaxColumns = 256;

    // Empties the formula and forgets any refusal.
    void clear();

    int count() const { return static_cast<int>(m_tokens.size()); }
    const std::vector<TRPNToken>& tokens() const { return m_tokens; }
    // The first refusal since the formula was emptied. A refused token is
    // not appended and the formula cannot be written.
    RpnError error() const { return m_error; }

    // Token builders; rows and columns 1-based. False when refused.
    bool addReference(int row, int column);
    bool addArea(int firstRow, int firstColumn, int lastRow, int lastColumn);
    bool addInteger(int value);
    bool addReal(double value);
    // Kinds 2 (the value 0) and 4 to 7 and 9.
    bool addOperator(int kind);
    bool addFunction(std::string_view name, int argCount);
    // A token as it stands (0-based), checked like the builders check.
    bool add(const TRPNToken& token);

    // The parsed expression (its length is the record's cce byte); nothing
    // for an empty or refused formula or one longer than 255 bytes.
    std::optional<std::string> parsed() const;
    // Why parsed() gives nothing; None when it gives the expression.
    RpnError parseError() const;

private:
    bool refuse(RpnError error);

    std::vector<TRPNToken> m_tokens;
    RpnError m_error = RpnError::None;
};

}  // namespace quizora::srv
