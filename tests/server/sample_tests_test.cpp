// The first start of an installed server: the teacher's copy of the sample
// tests becomes the tests root; later starts and the teacher's edits are
// left alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../temp_dir.h"
#include "ini_file.h"
#include "messages.h"
#include "settings/sample_tests.h"
#include "settings/server_settings.h"
#include "test_dir.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::TempDir;

namespace fs = std::filesystem;

namespace {

// usr/share/quizora/sample-tests/ as the package installs it, and the
// per-user folders of a teacher's home.
class InstalledServer : public ::testing::Test {
protected:
    InstalledServer() {
        // The bundled samples are copied to where a package would install them. The program,
        // config and data folders point into a fake home under the temp folder.
        fs::create_directories(samples());
        fs::copy(std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests", samples(),
                 fs::copy_options::recursive);
        m_folders.program = m_dir.path() + "usr/bin/";
        m_folders.config = m_dir.path() + "home/.config/quizora/";
        m_folders.data = m_dir.path() + "home/.local/share/quizora/";
        m_folders.samples = samples();
    }

    std::string samples() const { return m_dir.path() + "usr/share/quizora/sample-tests/"; }
    // The teacher's editable copy lives in the data folder.
    std::string copy() const { return m_folders.data + "sample-tests/"; }

    // Each call builds and loads fresh settings, as a new server start would.
    ServerSettings loaded() {
        ServerSettings s(m_folders);
        s.load(m_messages);
        return s;
    }

    TempDir m_dir;
    ProgramFolders m_folders;
    RecordingMessages m_messages;
};

TEST_F(InstalledServer, FirstStartListsACopyOfTheSamples) {
    std::string rootSeenByCatalog;
    ServerSettings s(m_folders);
    // The callback given to load already sees the copy as the current root. So the copy exists
    // before anything reads the root.
    s.load(m_messages, [&] { rootSeenByCatalog = s.roots.currentDir(); });

    EXPECT_EQ(rootSeenByCatalog, copy());
    ASSERT_EQ(s.roots.size(), 1);
    EXPECT_EQ(listTests(copy()).size(), listTests(samples()).size());
    EXPECT_FALSE(listTests(copy()).empty());
    EXPECT_EQ(m_dir.read("home/.local/share/quizora/sample-tests/01-arifmetika/test.tst"),
              m_dir.read("usr/share/quizora/sample-tests/01-arifmetika/test.tst"));
    // The copy is made through a ".part" folder, which is gone once the copy succeeds.
    EXPECT_FALSE(fs::exists(m_folders.data + "sample-tests.part"));

    // Stored relative to the data folder, and the root of every later start.
    ASSERT_TRUE(s.save(m_messages));
    // Saving stores the root relative to the data folder, and the next load turns it back into the
    // full path.
    EXPECT_EQ(IniFile(s.iniPath()).readString("General", "TestDir"), "sample-tests/");
    EXPECT_EQ(loaded().roots.currentDir(), copy());
    EXPECT_TRUE(m_messages.entries.empty());
}

TEST_F(InstalledServer, TheTeachersCopyIsNeverReplaced) {
    loaded();
    const std::string edited = "home/.local/share/quizora/sample-tests/01-arifmetika/test.dsc";
    m_dir.write(edited, "edited by the teacher");
    // Settings removed by hand: a first start again, over the old copy.
    fs::remove(m_folders.config + "quizsrv.ini");
    EXPECT_EQ(loaded().roots.currentDir(), copy());
    EXPECT_EQ(m_dir.read(edited), "edited by the teacher");
}

TEST_F(InstalledServer, LaterStartsKeepTheTeachersRoots) {
    const std::string own = m_dir.path() + "own-tests/";
    fs::create_directories(own);
    // A saved TestDir of the teacher's own becomes the root, and no copy is made.
    m_dir.write("home/.config/quizora/quizsrv.ini", "[General]\r\nTestDir=" + own + "\r\n");
    EXPECT_EQ(loaded().roots.currentDir(), own);
    EXPECT_FALSE(fs::exists(copy()));
}

TEST_F(InstalledServer, ABrokenOffCopyIsMadeAgain) {
    // A leftover ".part" folder is discarded and the copy is made again from the package. A stray
    // file in it never reaches the copy.
    m_dir.write("home/.local/share/quizora/sample-tests.part/01-arifmetika/test.tst", "half");
    m_dir.write("home/.local/share/quizora/sample-tests.part/stray", "x");
    EXPECT_EQ(provideSampleTests(m_folders), copy());
    EXPECT_EQ(m_dir.read("home/.local/share/quizora/sample-tests/01-arifmetika/test.tst"),
              m_dir.read("usr/share/quizora/sample-tests/01-arifmetika/test.tst"));
    EXPECT_FALSE(fs::exists(copy() + "stray"));
    EXPECT_FALSE(fs::exists(m_folders.data + "sample-tests.part"));
}

TEST_F(InstalledServer, ReadOnlyPackagedFilesGiveAnEditableCopy) {
    const fs::path packaged = samples() + "01-arifmetika/test.tst";
    // Even though the packaged file is read-only, its copy is writable by the owner.
    fs::permissions(packaged, fs::perms::owner_read | fs::perms::group_read);
    ASSERT_EQ(provideSampleTests(m_folders), copy());
    const fs::perms p = fs::status(copy() + "01-arifmetika/test.tst").permissions();
    EXPECT_NE(p & fs::perms::owner_write, fs::perms::none);
}

TEST_F(InstalledServer, WithoutSamplesTheDataFolderIsTheRoot) {
    // Both an empty samples path and one that does not exist make provideSampleTests return "" and
    // leave the data folder as the root. The config is removed each time so both loads are first
    // starts.
    for (const std::string& samples : {std::string(), m_dir.path() + "nowhere/"}) {
        m_folders.samples = samples;
        fs::remove_all(m_folders.config);
        EXPECT_EQ(provideSampleTests(m_folders), "") << samples;
        EXPECT_EQ(loaded().roots.currentDir(), m_folders.data) << samples;
        EXPECT_FALSE(fs::exists(copy())) << samples;
    }
}

}  // namespace
