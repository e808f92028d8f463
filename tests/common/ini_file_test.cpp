/*
 * Tests IniFile parsing, reading, writing and limits, first on bytes given to fromBytes and then
 * on a file in a temporary folder. Section and key names match regardless of case, with blanks
 * trimmed, and the first copy of a key wins. Values are read as text, integers or booleans, with a
 * default when absent or unreadable. Writes through a path-backed IniFile reach the disk at once
 * and keep the rest of the file as it was, while one made by fromBytes changes only memory. status
 * reports Ok, Missing, Unreadable or TooLarge, and writes are refused for the last two.
 */
#include "ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cp1251.h"
#include "temp_dir.h"

using namespace quizora;
using namespace std::string_literals;

namespace {

// Windows-1251 text as a std::string.
std::string str(std::string_view cp) {
    return std::string(cp);
}

// Holds repeated sections and keys, padded names, malformed lines and many integer forms the
// readers must accept or reject.
const std::string kSample =
    "; settings\r\n"
    "[General]\r\n"
    "TestDir=C:\\Tests\\\r\n"
    "  Spaced Key =  value with spaces  \r\n"
    "Empty=\r\n"
    "Hex=0x3039\r\n"
    "HexUpper=0X1f\r\n"
    "HexAll=0xFFFFFFFF\r\n"
    "HexBad=0xZZ\r\n"
    "HexLong=0x100000000\r\n"
    "HexShort=0x\r\n"
    "Neg=-5\r\n"
    "Plus= +7\r\n"
    "Bad=12abc\r\n"
    "Big=99999999999\r\n"
    "BoolTrue=7\r\n"
    "BoolZero=0\r\n"
    "a line without equals\r\n"
    "=no key\r\n"
    "; Comment=not a key\r\n"
    "\r\n"
    "[general]\r\n"
    "TestDir=second\r\n"
    "Dup=1\r\n"
    "[Marks]\r\n"
    "HiMark=4\r\n"
    "HiMark=9\r\n"
    "  [ Other ]  ; trailing\r\n"
    "K=v=w\r\n";

TEST(IniFileTest, ReadsStrings) {
    IniFile ini = IniFile::fromBytes(kSample);
    struct Case {
        const char *section, *key, *expected;
    } cases[] = {
        {"General", "TestDir", "C:\\Tests\\"},  // first of two [General] wins
        {"GENERAL", "testdir", "C:\\Tests\\"},
        {"General", "Spaced Key", "value with spaces"},
        {" General ", " Spaced Key ", "value with spaces"},
        {"General", "Empty", ""},  // present but empty: not the default
        {"General", "Missing", "default"},
        {"General", "Dup", "1"},  // found in the repeated section
        {"General", "a line without equals", "default"},
        {"General", "; Comment", "default"},
        {"Marks", "HiMark", "4"},
        {"Other", "K", "v=w"},
        {"Nowhere", "K", "default"},
    };
    // [General] appears twice, once as [general]. A key is found in either copy, but where both
    // hold it the first wins, as with the two HiMark lines.
    for (const auto& c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, "default"), c.expected)
            << c.section << "/" << c.key;
}

TEST(IniFileTest, ReadsIntegersAndBooleans) {
    IniFile ini = IniFile::fromBytes(kSample);
    struct Case {
        const char* key;
        int expected;  // with default -99
    } cases[] = {
        {"Hex", 12345},    {"HexUpper", 31}, {"HexAll", -1},   {"HexBad", -99}, {"HexLong", -99},
        {"HexShort", -99}, {"Neg", -5},      {"Plus", 7},      {"Bad", -99},    {"Big", -99},
        {"Empty", -99},    {"Missing", -99}, {"TestDir", -99}, {"BoolTrue", 7},
    };
    // 0xFFFFFFFF fills 32 bits and reads as -1. 0x100000000, a bare 0x, a bad hex digit, trailing
    // letters and a decimal beyond int all give the default. A leading plus after blanks is
    // accepted.
    for (const auto& c : cases)
        EXPECT_EQ(ini.readInteger("General", c.key, -99), c.expected) << c.key;

    // 7 reads as true and 0 as false. A missing key gives whichever default is passed.
    EXPECT_TRUE(ini.readBool("General", "BoolTrue", false));
    EXPECT_FALSE(ini.readBool("General", "BoolZero", true));
    EXPECT_TRUE(ini.readBool("General", "Bad", true));
    EXPECT_FALSE(ini.readBool("General", "Missing", false));
    EXPECT_TRUE(ini.readBool("General", "Missing", true));
}

TEST(IniFileTest, KeyExists) {
    IniFile ini = IniFile::fromBytes(kSample);
    // An empty value still makes the key present, while a line without '=' makes no key.
    EXPECT_TRUE(ini.keyExists("general", "EMPTY"));
    EXPECT_TRUE(ini.keyExists("Marks", "HiMark"));
    EXPECT_FALSE(ini.keyExists("General", "HiMark"));
    EXPECT_FALSE(ini.keyExists("General", "a line without equals"));
    EXPECT_FALSE(ini.keyExists("Nowhere", "K"));
}

TEST(IniFileTest, CyrillicNamesIgnoreCase) {
    IniFile ini = IniFile::fromBytes(str("[Раздел]\r\nКлюч=Значение\r\n"_cp));
    // Case folding of names covers Cyrillic letters in Windows-1251.
    EXPECT_EQ(ini.readString("РАЗДЕЛ"_cp, "кЛЮЧ"_cp), "Значение"_cp);
}

TEST(IniFileTest, OddInput) {
    struct Case {
        std::string bytes;
        const char* key;
        std::string expected;
    } cases[] = {
        {"[A]\rk=lone cr\rj=2", "k", "lone cr"},
        {"[A]\nk=lone lf\n", "k", "lone lf"},
        {"[A]\n\rk=lf cr", "k", "lf cr"},
        {"[A]\r\nk=a\0b\0\r\n"s, "k", "a b"},
        {"[A\0]\r\nk=nul as blank"s, "k", "nul as blank"},
        {"\xEF\xBB\xBF[A]\r\nk=\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "k",
         str("Привет"_cp)},
        {"[A]\r\nk=" + std::string(5000, 'x'), "k", std::string(IniFile::kMaxValueLength, 'x')},
        {"[A", "k", "default"},
        {"[A]\r\nk", "k", "default"},
        {"", "k", "default"},
        {"\r\n\r\n\r\n", "k", "default"},
    };
    // Lines may end in CR, LF or LF CR. NUL bytes read as blanks. A UTF-8 BOM makes the text
    // convert to Windows-1251. Values are cut to kMaxValueLength. An unclosed section header or a
    // key without '=' yields nothing.
    for (const auto& c : cases)
        EXPECT_EQ(IniFile::fromBytes(c.bytes).readString("A", c.key, "default"), c.expected)
            << c.bytes;
}

TEST(IniFileTest, BomIsDroppedOnWriting) {
    IniFile ini = IniFile::fromBytes("\xEF\xBB\xBF\xEF\xBB\xBF[A]\r\nk=1\r\n");
    // Even a doubled BOM is gone from the output, and line ends come out as CR LF.
    EXPECT_EQ(ini.toBytes(), "[A]\r\nk=1\r\n");
}

TEST(IniFileTest, LargeInputIsRefused) {
    // The header on top of kMaxFileBytes of filler pushes the size past the limit. Nothing is read
    // and writes are refused.
    IniFile ini = IniFile::fromBytes("[A]\r\nk=1\r\n" + std::string(IniFile::kMaxFileBytes, ';'));
    EXPECT_EQ(ini.status(), IniFile::Status::TooLarge);
    EXPECT_FALSE(ini.keyExists("A", "k"));
    EXPECT_FALSE(ini.writeString("A", "k", "2"));
}

TEST(IniFileTest, ManyLinesStayLinear) {
    // A file of nothing but line ends, at the size limit.
    IniFile ini = IniFile::fromBytes(std::string(IniFile::kMaxFileBytes, '\n'));
    // A file exactly kMaxFileBytes long is still accepted and writable.
    EXPECT_EQ(ini.status(), IniFile::Status::Ok);
    EXPECT_TRUE(ini.writeInteger("A", "k", 1));
    EXPECT_EQ(ini.readInteger("A", "k", 0), 1);
}

class IniFileWriteTest : public ::testing::Test {
protected:
    std::string path() const { return m_dir.file("quizsrv.ini"); }
    void write(const std::string& text) const { m_dir.write("quizsrv.ini", text); }
    std::string onDisk() const { return m_dir.read("quizsrv.ini"); }

    // Each test gets its own temporary folder holding quizsrv.ini.
    quizora::testing::TempDir m_dir;
};

TEST_F(IniFileWriteTest, EachWriteReachesTheFile) {
    write("; top\r\n[General]\r\nA = 1\r\n; note\r\n\r\n[Marks]\r\nHiMark=5\r\n");
    IniFile ini(path());
    ASSERT_EQ(ini.status(), IniFile::Status::Ok);

    struct Step {
        const char *section, *key, *value;
        const char* file;
    } steps[] = {
        // Existing key: the value changes, the key keeps its spelling.
        {"general", "a", "2",
         "; top\r\n[General]\r\nA = 2\r\n; note\r\n\r\n[Marks]\r\nHiMark=5\r\n"},
        // New key: at the end of its section, before the blank line.
        {"General", "B", "x",
         "; top\r\n[General]\r\nA = 2\r\n; note\r\nB=x\r\n\r\n[Marks]\r\nHiMark=5\r\n"},
        // New section: at the end, after a blank line.
        {"New", "Flag", " spaced ",
         "; top\r\n[General]\r\nA = 2\r\n; note\r\nB=x\r\n\r\n[Marks]\r\nHiMark=5\r\n\r\n"
         "[New]\r\nFlag=spaced\r\n"},
    };
    // After each write the whole file is compared. A matched key keeps its spelling and spacing. A
    // new key goes after the section's last non-blank line, comment included. A new section goes
    // at the end after a blank line. Values are trimmed.
    for (const auto& s : steps) {
        ASSERT_TRUE(ini.writeString(s.section, s.key, s.value)) << s.key;
        EXPECT_EQ(onDisk(), s.file) << s.key;
    }
    ASSERT_TRUE(ini.writeInteger("Marks", "HiMark", -12));
    ASSERT_TRUE(ini.writeBool("Marks", "SpecScale", true));
    ASSERT_TRUE(ini.writeBool("Marks", "Other", false));
    // A fresh IniFile reads the file back, showing the integer and booleans were written in a form
    // the readers parse.
    IniFile again(path());
    EXPECT_EQ(again.readInteger("Marks", "HiMark", 0), -12);
    EXPECT_TRUE(again.readBool("Marks", "SpecScale", false));
    EXPECT_FALSE(again.readBool("Marks", "Other", true));
    EXPECT_EQ(again.readString("New", "Flag"), "spaced");
}

TEST_F(IniFileWriteTest, MissingFileIsCreated) {
    IniFile ini(path());
    // A missing file reads as defaults. The first write creates it with CR LF line ends and turns
    // the status to Ok.
    EXPECT_EQ(ini.status(), IniFile::Status::Missing);
    EXPECT_EQ(ini.readInteger("General", "TCPPort", 12345), 12345);
    ASSERT_TRUE(ini.writeString("General", "NetDir", "/srv/net/"));
    EXPECT_EQ(ini.status(), IniFile::Status::Ok);
    EXPECT_EQ(onDisk(), "[General]\r\nNetDir=/srv/net/\r\n");
}

TEST_F(IniFileWriteTest, LineBreaksInValuesCannotAddLines) {
    IniFile ini(path());
    // CR, LF and NUL each become one blank, so a value cannot start a new line or section.
    ASSERT_TRUE(ini.writeString("A", "k", "one\r\n[B]\r\nx=1\0z"s));
    IniFile again(path());
    EXPECT_EQ(again.readString("A", "k"), "one  [B]  x=1 z");
    EXPECT_FALSE(again.keyExists("B", "x"));
    // storedValue also trims the ends after replacing.
    EXPECT_EQ(IniFile::storedValue(" a\nb\r "), "a b");
}

TEST_F(IniFileWriteTest, InvalidNamesAreRefused) {
    write("[A]\r\nk=1\r\n");
    IniFile ini(path());
    struct Case {
        const char *section, *key;
    } cases[] = {
        {"", "k"},    {"  ", "k"},  {"A]", "k"}, {"A\r\nB", "k"}, {"A", ""},
        {"A", "a=b"}, {"A", "[x]"}, {"A", ";c"}, {"A", "x\ny"},
    };
    // Empty or blank names, a ']' or line break in a section, and a key that is empty, holds '='
    // or a line break, or starts with '[' or ';' are all refused by both writeString and
    // deleteKey. The file stays untouched.
    for (const auto& c : cases) {
        EXPECT_FALSE(ini.writeString(c.section, c.key, "v")) << c.section << "/" << c.key;
        EXPECT_FALSE(ini.deleteKey(c.section, c.key)) << c.section << "/" << c.key;
    }
    EXPECT_EQ(onDisk(), "[A]\r\nk=1\r\n");
}

TEST_F(IniFileWriteTest, DeleteKeyRemovesEveryCopy) {
    write("[A]\r\nk=1\r\nj=2\r\n[B]\r\nk=3\r\n[a]\r\nK=4\r\n");
    IniFile ini(path());
    // Deletion covers each copy of the key in sections whose names match regardless of case, here
    // [A] and [a], and leaves [B] alone. Removing an absent key or section still succeeds.
    ASSERT_TRUE(ini.deleteKey("A", "k"));
    EXPECT_FALSE(ini.keyExists("A", "k"));
    EXPECT_EQ(onDisk(), "[A]\r\nj=2\r\n[B]\r\nk=3\r\n[a]\r\n");
    EXPECT_TRUE(ini.deleteKey("A", "missing"));
    EXPECT_TRUE(ini.deleteKey("Missing", "k"));
}

TEST_F(IniFileWriteTest, FailedWriteIsReportedAndForgotten) {
    IniFile ini(m_dir.file("no-such-folder/quizsrv.ini"));
    // When the file cannot be written, the in-memory change is dropped too, so memory stays as the
    // disk has it.
    EXPECT_FALSE(ini.writeString("A", "k", "1"));
    EXPECT_FALSE(ini.keyExists("A", "k"));
    EXPECT_EQ(ini.toBytes(), "");
}

TEST_F(IniFileWriteTest, UnreadableOrOversizedFileIsNeverOverwritten) {
    // A folder in the file's place makes the status Unreadable, and writes fail.
    std::filesystem::create_directory(path());
    IniFile folder(path());
    EXPECT_EQ(folder.status(), IniFile::Status::Unreadable);
    EXPECT_FALSE(folder.writeString("A", "k", "1"));
    std::filesystem::remove(path());

    const std::string big = "[A]\r\nk=1\r\n" + std::string(IniFile::kMaxFileBytes, ';');
    write(big);
    IniFile ini(path());
    EXPECT_EQ(ini.status(), IniFile::Status::TooLarge);
    EXPECT_EQ(ini.readInteger("A", "k", 0), 0);
    EXPECT_FALSE(ini.writeString("A", "k", "2"));
    // The oversized file stays byte for byte as it was.
    EXPECT_EQ(onDisk(), big);
}

TEST_F(IniFileWriteTest, ReloadSeesChangesMadeByHand) {
    write("[General]\r\nShowQuestCounter=1\r\n");
    IniFile ini(path());
    write("[General]\r\n");
    // The file was changed behind the object, so keyExists still sees the old contents until
    // reload.
    EXPECT_TRUE(ini.keyExists("General", "ShowQuestCounter"));
    EXPECT_EQ(ini.reload(), IniFile::Status::Ok);
    EXPECT_FALSE(ini.keyExists("General", "ShowQuestCounter"));
}

TEST(IniFileMemoryTest, WritesStayInMemory) {
    IniFile ini = IniFile::fromBytes("[A]\nk=1\n");
    ASSERT_TRUE(ini.writeInteger("A", "j", 2));
    // Made from bytes, the object has no path, so writes change memory only, and toBytes rewrites
    // LF line ends as CR LF.
    EXPECT_EQ(ini.path(), "");
    EXPECT_EQ(ini.toBytes(), "[A]\r\nk=1\r\nj=2\r\n");
}

}  // namespace
