/*
 * Checks TXlsFile's output byte by byte. Each test writes through open, the write calls and close
 * into a temporary folder. It then compares the file with a fixed head and end record, or splits
 * it into records with biffRecords. The file exists on disk only after a close, whether that comes
 * from close itself, a second open or the destructor, so every content check reads it afterwards.
 * Refused calls must write nothing, keep the first error and make close return false, while the
 * file still ends with the end record.
 */
#include "spreadsheet/xls_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>

#include "../temp_dir.h"
#include "biff_reader.h"
#include "cp1251.h"
#include "spreadsheet/workbooks.h"

namespace {

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::biffRecords;
using quizora::testing::bytesOf;
using quizora::testing::TempDir;

// The fixed start of each default font record; defaultHead follows it with the attribute, a zero
// byte and the name's length, 5 for "Arial".
const std::string kFontRecord = bytesOf({0x31, 0, 10, 0, 0xF0, 0});
// Every finished file ends with these four bytes; cells() relies on them being last and exactly
// four bytes long.
const std::string kEof = bytesOf({0x0A, 0, 0, 0});

// The bytes TXlsFile writes when open gets no font list: two fixed records, then four Arial fonts,
// one per attribute value 0, 1, 2 and 4, so six records in all.
std::string defaultHead() {
    std::string head = bytesOf({0x09, 0, 6, 0, 2, 0, 0x10, 0,    0, 0,            // BOF
                                0x00, 0, 8, 0, 0, 0, 0xFF, 0x7F, 0, 0, 126, 0});  // DIMENSIONS
    for (int attr : {0, 1, 2, 4}) head += kFontRecord + bytesOf({attr, 0, 5}) + "Arial";
    return head;
}

// The eight bytes of v copied in the host's own byte order, the form the expected number records
// below compare against.
std::string doubleBytes(double v) {
    std::string s(8, '\0');
    std::memcpy(s.data(), &v, 8);
    return s;
}

class XlsFileTest : public ::testing::Test {
protected:
    std::string path() const { return dir.file("book.xls"); }
    std::string bytes() const { return dir.read("book.xls"); }
    // The records between the head and EOF, after writing through `body`.
    std::string cells(const std::function<void(TXlsFile&)>& body) {
        TXlsFile xls;
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; a failed open still fails the test, and the comparisons below then fail too.
        EXPECT_TRUE(xls.open(path()));
        body(xls);
        EXPECT_TRUE(xls.close());
        std::string all = bytes();
        const std::string head = defaultHead();
        EXPECT_EQ(all.substr(0, head.size()), head);
        EXPECT_EQ(all.substr(all.size() - 4), kEof);
        // Example: a file of head.size() + 20 + 4 bytes gives the 20 bytes that start right after
        // the head.
        return all.substr(head.size(), all.size() - head.size() - 4);
    }

    TempDir dir;
};

TEST_F(XlsFileTest, EmptyWorkbookIsHeadAndEof) {
    TXlsFile xls;
    ASSERT_TRUE(xls.open(path()));
    EXPECT_FALSE(dir.exists("book.xls")) << "the file appears whole at close";
    EXPECT_TRUE(xls.close());
    EXPECT_EQ(bytes(), defaultHead() + kEof);
    EXPECT_FALSE(xls.isOpen());
    EXPECT_TRUE(xls.close()) << "closing again does nothing";
    EXPECT_EQ(bytes(), defaultHead() + kEof);
}

TEST_F(XlsFileTest, CellRecordsByteForByte) {
    struct Case {
        const char* what;
        std::function<void(TXlsFile&)> write;
        std::string expected;
    };
    const std::string longText(300, 'x');
    // Each case runs in a fresh TXlsFile through cells(), so each expected string holds only the
    // records that its calls add.
    const Case cases[] = {
        {"label, italic, style 25", [](TXlsFile& x) { x.writeLabel(1, 1, "Ab", 25, kXlsItalic); },
         bytesOf({0x04, 0, 10, 0, 0, 0, 0, 0, 0x00, 0x80, 25, 2}) + "Ab"},
        {"label cut at 255 bytes",
         [&](TXlsFile& x) { x.writeLabel(2, 2, longText, 1, kXlsNormal); },
         bytesOf({0x04, 0, 7, 1, 1, 0, 1, 0, 0, 0, 1, 255}) + std::string(255, 'x')},
        {"empty label", [](TXlsFile& x) { x.writeLabel(1, 6, "", 26, kXlsNormal); },
         bytesOf({0x04, 0, 8, 0, 0, 0, 5, 0, 0, 0, 26, 0})},
        {"65535 is an INTEGER", [](TXlsFile& x) { x.writeNumber(2, 3, 65535, 26, kXlsNormal); },
         bytesOf({0x02, 0, 9, 0, 1, 0, 2, 0, 0, 0, 26, 0xFF, 0xFF})},
        {"0 is an INTEGER", [](TXlsFile& x) { x.writeNumber(1, 1, 0, 2, kXlsBold); },
         bytesOf({0x02, 0, 9, 0, 0, 0, 0, 0, 0, 0x40, 2, 0, 0})},
        {"70000 is a NUMBER", [](TXlsFile& x) { x.writeNumber(1, 1, 70000, 2, kXlsNormal); },
         bytesOf({0x03, 0, 15, 0, 0, 0, 0, 0, 0, 0, 2}) + doubleBytes(70000)},
        {"-1 is a NUMBER", [](TXlsFile& x) { x.writeNumber(1, 1, -1, 2, kXlsNormal); },
         bytesOf({0x03, 0, 15, 0, 0, 0, 0, 0, 0, 0, 2}) + doubleBytes(-1)},
        {"real", [](TXlsFile& x) { x.writeReal(300, 126, 0.7, 3, kXlsUnderline); },
         bytesOf({0x03, 0, 15, 0, 0x2B, 1, 125, 0, 0, 0xC0, 3}) + doubleBytes(0.7)},
        {"column widths and code page",
         [](TXlsFile& x) {
             x.setColWidth(4, 6, 9);
             x.setCodePage(1251);
         },
         bytesOf({0x24, 0, 4, 0, 3, 5, 0xD8, 0x09, 0x42, 0, 2, 0, 0xE3, 0x04})},
    };
    // The what text names the failing case, since all cases share one test.
    for (const auto& c : cases) EXPECT_EQ(cells(c.write), c.expected) << c.what;
}

TEST_F(XlsFileTest, AverageFormulaRecord) {
    // ROUND(AVERAGE(B4:B10),2) at C12.
    TRPNFormula f;
    // Operands and functions go in reverse Polish order: the area, AVERAGE taking one argument,
    // the integer 2, then ROUND taking two.
    f.addArea(4, 2, 10, 2);
    f.addFunction("AVERAGE", 1);
    f.addInteger(2);
    f.addFunction("ROUND", 2);
    const std::string rec = cells([&](TXlsFile& x) { x.writeFormula(12, 3, f, 98, kXlsNormal); });
    EXPECT_EQ(rec,
              bytesOf({0x06, 0,  33,   0, 11, 0, 2, 0, 0, 0,    98, 0, 0,    0, 0, 0,    0, 0, 0,
                       1,    16, 0x25, 3, 0,  9, 0, 1, 1, 0x42, 1,  5, 0x1E, 2, 0, 0x42, 2, 27}));
}

TEST_F(XlsFileTest, OwnFonts) {
    TXlsFile xls;
    // Given fonts replace the four defaults. Records 2 and 3 are the two given fonts, and the end
    // record follows at index 4.
    ASSERT_TRUE(xls.open(path(), {{"Times", 10, 1}, {"Courier New", 8, 0}}));
    ASSERT_TRUE(xls.close());
    const auto records = biffRecords(bytes());
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[2].body, bytesOf({200, 0, 1, 0, 5}) + "Times");
    EXPECT_EQ(records[3].body, bytesOf({160, 0, 0, 0, 11}) + "Courier New");
    EXPECT_EQ(records[4].type, 0x000Au);

    // Five fonts are refused while the default four pass, and a size of zero is refused; both give
    // BadFont.
    EXPECT_FALSE(
        xls.open(path(), {{"A", 10, 0}, {"B", 10, 0}, {"C", 10, 0}, {"D", 10, 0}, {"E", 10, 0}}));
    EXPECT_EQ(xls.error(), XlsError::BadFont);
    EXPECT_FALSE(xls.open(path(), {{"A", 0, 0}}));
    EXPECT_EQ(xls.error(), XlsError::BadFont);
}

TEST_F(XlsFileTest, FileThatCannotBeCreated) {
    TXlsFile xls;
    // Open fails with CannotCreate for a file in a folder that does not exist, and it does not
    // create that folder (checked below).
    EXPECT_FALSE(xls.open(dir.file("missing/book.xls")));
    EXPECT_EQ(xls.error(), XlsError::CannotCreate);
    // Writes after a failed open return false. Close still returns true, since nothing is open.
    EXPECT_FALSE(xls.writeLabel(1, 1, "a", 1, 0)) << "nothing to write into";
    EXPECT_TRUE(xls.close());
    EXPECT_FALSE(dir.exists("missing"));

    // Writing "taken/x" makes "taken" a folder, so a file of that name cannot be created.
    dir.write("taken/x", "");
    EXPECT_FALSE(xls.open(dir.file("taken")));
    EXPECT_EQ(xls.error(), XlsError::CannotCreate);
}

TEST_F(XlsFileTest, RefusedCallsWriteNothingButTheFileIsClosed) {
    TXlsFile xls;
    ASSERT_TRUE(xls.open(path()));
    // One accepted label, then six refused calls: row 0, a column past kMaxColumns, a row past
    // kMaxRows, a width range from column 3 back to 2, an unknown function and an empty formula.
    EXPECT_TRUE(xls.writeLabel(1, 1, "kept", 1, 0));
    EXPECT_FALSE(xls.writeLabel(0, 1, "row 0", 1, 0));
    EXPECT_FALSE(xls.writeNumber(1, TXlsFile::kMaxColumns + 1, 5, 1, 0));
    EXPECT_FALSE(xls.writeReal(TXlsFile::kMaxRows + 1, 1, 5, 1, 0));
    EXPECT_FALSE(xls.setColWidth(3, 2, 9));
    TRPNFormula refused;
    refused.addFunction("NOSUCH", 1);
    EXPECT_FALSE(xls.writeFormula(2, 2, refused, 1, 0));
    EXPECT_FALSE(xls.writeFormula(2, 2, TRPNFormula(), 1, 0)) << "empty formula";
    EXPECT_EQ(xls.error(), XlsError::BadCell) << "the first failure is kept";
    // Close returns false because calls failed, yet it still writes the file.
    EXPECT_FALSE(xls.close());

    const auto records = biffRecords(bytes());
    // Eight records: the six of the default head, the one kept label and the end record.
    ASSERT_EQ(records.size(), 8u);
    EXPECT_EQ(records[6].type, 0x0004u);
    EXPECT_EQ(records[7].type, 0x000Au);
}

TEST_F(XlsFileTest, OpeningAgainClosesTheFirstFile) {
    TXlsFile xls;
    ASSERT_TRUE(xls.open(dir.file("a.xls")));
    xls.writeLabel(1, 1, "a", 1, 0);
    // The second open first finishes a.xls with its label and end record; b.xls then gets only the
    // head and end record.
    ASSERT_TRUE(xls.open(dir.file("b.xls")));
    ASSERT_TRUE(xls.close());
    EXPECT_EQ(biffRecords(dir.read("a.xls")).back().type, 0x000Au);
    EXPECT_EQ(biffRecords(dir.read("a.xls")).size(), 8u);
    EXPECT_EQ(dir.read("b.xls"), defaultHead() + kEof);
}

TEST_F(XlsFileTest, ExistingFileIsReplacedOnlyAtClose) {
    dir.write("book.xls", "old contents");
    {
        TXlsFile xls;
        ASSERT_TRUE(xls.open(path()));
        xls.writeLabel(1, 1, "new", 1, 0);
        // While the writer is open the old file keeps its bytes; the destructor at the end of the
        // block replaces them.
        EXPECT_EQ(bytes(), "old contents");
    }  // the destructor closes
    EXPECT_EQ(biffRecords(bytes()).size(), 8u);
}

TEST_F(XlsFileTest, FailureHalfWayStillEndsTheFileWithEof) {
    // The body throws after one label. saveWorkbook returns WriteFailed instead of passing the
    // exception on, and the file still ends properly.
    const auto status = saveWorkbook(path(), [](TXlsFile& x) {
        x.writeLabel(1, 1, "before", 1, 0);
        throw std::runtime_error("half-way");
    });
    EXPECT_EQ(status, WorkbookStatus::WriteFailed);
    const auto records = biffRecords(bytes());
    ASSERT_EQ(records.size(), 8u);
    // A label body has eight bytes before its text, as in the first case of
    // CellRecordsByteForByte.
    EXPECT_EQ(records[6].body.substr(8), "before");
    EXPECT_EQ(records[7].type, 0x000Au);
    EXPECT_EQ(workbookErrorText(status, "/x/b.xls"), "Не удалось записать файл \"/x/b.xls\""_cp);

    // A missing folder gives CannotCreate, which workbookErrorText words differently from
    // WriteFailed.
    EXPECT_EQ(saveWorkbook(dir.file("no/b.xls"), [](TXlsFile&) {}), WorkbookStatus::CannotCreate);
    EXPECT_EQ(workbookErrorText(WorkbookStatus::CannotCreate, "/x/b.xls"),
              "Не удалось создать файл \"/x/b.xls\""_cp);
}

}  // namespace
