/*
 * Checks how folder paths in the settings are stored and read back, and how the program's folders
 * are chosen. readPathValue turns a stored value into an absolute folder ending in "/" against a
 * base folder, and relativePathValue does the reverse for folders near that base, so the two are
 * tested together as a round trip. decideProgramFolders picks the program, config, data and
 * samples folders from a ProgramFolderInputs whose writable probe is a callback, so the tests can
 * fake a read-only install. The last test runs the same path against the real process.
 */
#include <gtest/gtest.h>

#include "platform/process_paths.h"
#include "settings/settings_paths.h"

using namespace quizora::srv;

namespace {

// The base every case resolves against. It ends in "/", so an empty first-root value reads back as
// this exact text.
const std::string kBase = "/opt/quizora/";

// raw is the stored text. emptyStays tells whether an empty value stays empty, as in later slots,
// or becomes the base, as in the first root.
struct ReadCase {
    std::string raw;
    bool emptyStays;
    std::string expected;
};

class ReadPathValue : public ::testing::TestWithParam<ReadCase> {};

// Worked case: "../Sibling/" joined to the base is "/opt/quizora/../Sibling/", and folding drops
// "quizora/.." to give "/opt/Sibling/". A leading "!" is returned verbatim, with no base and no
// slash added.
TEST_P(ReadPathValue, FollowsThePathRules) {
    const auto& c = GetParam();
    EXPECT_EQ(readPathValue(c.raw, kBase, c.emptyStays), c.expected) << c.raw;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadPathValue,
    ::testing::Values(
        ReadCase{"", false, "/opt/quizora/"},  // first root: the program's folder
        ReadCase{"", true, ""},                // later slots: skipped
        ReadCase{"!/mnt/tests", false, "!/mnt/tests"}, ReadCase{"!Tests", true, "!Tests"},
        ReadCase{"Tests/Physics", true, "/opt/quizora/Tests/Physics/"},
        ReadCase{"Tests/Physics/", true, "/opt/quizora/Tests/Physics/"},
        ReadCase{"../Sibling/", true, "/opt/Sibling/"}, ReadCase{"../../x/", true, "/x/"},
        ReadCase{"/mnt/tests", true, "/mnt/tests/"}, ReadCase{"/a/b/../c/", true, "/a/c/"},
        ReadCase{"/../x/", true, "/../x/"}));  // nothing before it to fold

// path is the folder as chosen, and expected is the text that should be stored for it.
struct WriteCase {
    std::string path;
    std::string expected;
};

class RelativePathValue : public ::testing::TestWithParam<WriteCase> {};

// The base folder, with or without its slash, stores as "". Spaces around the input are trimmed
// first.
TEST_P(RelativePathValue, StoresFoldersNearTheProgramRelatively) {
    const auto& c = GetParam();
    EXPECT_EQ(relativePathValue(c.path, kBase), c.expected) << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelativePathValue,
    ::testing::Values(
        WriteCase{"", ""}, WriteCase{"/opt/quizora/", ""}, WriteCase{"/opt/quizora", ""},
        WriteCase{"/opt/quizora/Tests/Physics/", "Tests/Physics/"},
        WriteCase{"  /opt/quizora/Tests/  ", "Tests/"}, WriteCase{"/opt/Sibling/", "../Sibling/"},
        // shares the start of a folder name, not the folder
        WriteCase{"/opt/quizora2/", "../quizora2/"}, WriteCase{"/opt/", "../"},
        // nothing in common but "/": stays absolute, like another drive
        WriteCase{"/mnt/tests/", "/mnt/tests/"}, WriteCase{"relative/", "relative/"}));

// "/opt/quizora/" stores as "", and only emptyStays=false turns "" back into the base. Any other
// flag would break the round trip for that first entry.
TEST(SettingsPaths, StoredFormReadsBackAsTheSameFolder) {
    for (std::string path : {"/opt/quizora/", "/opt/quizora/Tests/Physics/", "/opt/Sibling/",
                             "/opt/", "/", "/mnt/tests/", "/opt/quizora2/x/"}) {
        EXPECT_EQ(readPathValue(relativePathValue(path, kBase), kBase, false), path);
    }
}

// Each ".." removes the folder before it, so "c/../../" drops c and then b. A leading ".." has
// nothing before it and stays.
TEST(SettingsPaths, FoldParentRefs) {
    EXPECT_EQ(foldParentRefs("/a/b/c/../../d/"), "/a/d/");
    EXPECT_EQ(foldParentRefs("../x/"), "../x/");
    EXPECT_EQ(foldParentRefs("/a/b/"), "/a/b/");
}

// The probe asserts it is asked only about "/opt/quizora/", so decideProgramFolders must add the
// slash to exeDir before probing.
ProgramFolderInputs inputs(bool writable) {
    ProgramFolderInputs in;
    in.exeDir = "/opt/quizora";
    in.home = "/home/teacher";
    in.writable = [writable](const std::string& dir) {
        EXPECT_EQ(dir, "/opt/quizora/");
        return writable;
    };
    return in;
}

TEST(ProgramFolders, WritableProgramFolderHoldsEverything) {
    ProgramFolders f = decideProgramFolders(inputs(true));
    EXPECT_TRUE(f.portable);
    EXPECT_EQ(f.program, "/opt/quizora/");
    EXPECT_EQ(f.config, "/opt/quizora/");
    EXPECT_EQ(f.data, "/opt/quizora/");
}

TEST(ProgramFolders, ReadOnlyInstallUsesThePerUserFolders) {
    ProgramFolders f = decideProgramFolders(inputs(false));
    EXPECT_FALSE(f.portable);
    EXPECT_EQ(f.program, "/opt/quizora/");
    EXPECT_EQ(f.config, "/home/teacher/.config/quizora/");
    EXPECT_EQ(f.data, "/home/teacher/.local/share/quizora/");

    // XDG overrides count only when absolute. The relative data value falls back to the home
    // default while "/cfg" is used.
    auto in = inputs(false);
    in.xdgConfigHome = "/cfg";
    in.xdgDataHome = "relative/data";  // not absolute: ignored
    f = decideProgramFolders(in);
    EXPECT_EQ(f.config, "/cfg/quizora/");
    EXPECT_EQ(f.data, "/home/teacher/.local/share/quizora/");
}

TEST(ProgramFolders, InstalledCopyUsesThePerUserFoldersEvenWhereItMayWrite) {
    // Root may write into /usr/bin; a packaged copy is still no portable one.
    ProgramFolderInputs in = inputs(true);
    in.exeDir = "/usr/bin/";
    in.installedShare = "/usr/share/quizora/";
    // Replaces the probe from inputs(), which would fail on any folder but "/opt/quizora/".
    in.writable = [](const std::string&) { return true; };
    ProgramFolders f = decideProgramFolders(in);
    EXPECT_FALSE(f.portable);
    EXPECT_EQ(f.program, "/usr/bin/");
    EXPECT_EQ(f.config, "/home/teacher/.config/quizora/");
    EXPECT_EQ(f.data, "/home/teacher/.local/share/quizora/");
    EXPECT_EQ(f.samples, "/usr/share/quizora/sample-tests/");

    // samples is empty without an installed share, whether the copy is portable or not.
    EXPECT_EQ(decideProgramFolders(inputs(true)).samples, "");
    EXPECT_EQ(decideProgramFolders(inputs(false)).samples, "");
}

// The share is the bin folder's parent plus "share/quizora/", and a missing trailing slash on the
// input makes no difference. Root and "" have no parent, so both give "".
TEST(ProgramFolders, InstalledShareLiesBesideTheBinFolder) {
    using quizora::platform::installedShareFor;
    EXPECT_EQ(installedShareFor("/usr/bin/"), "/usr/share/quizora/");
    EXPECT_EQ(installedShareFor("/opt/quizora/bin"), "/opt/quizora/share/quizora/");
    EXPECT_EQ(installedShareFor("/"), "");
    EXPECT_EQ(installedShareFor(""), "");
}

// The test binary runs from the build tree, so installedShare is empty, and either branch must
// still give config and data folders.
TEST(ProgramFolders, CurrentProcessHasAnExecutableFolder) {
    ProgramFolderInputs in = currentProgramFolderInputs();
    ASSERT_FALSE(in.exeDir.empty());
    EXPECT_EQ(in.exeDir.front(), '/');
    EXPECT_EQ(in.exeDir.back(), '/');
    // The build tree is no installed layout.
    EXPECT_EQ(in.installedShare, "");
    ProgramFolders f = decideProgramFolders(in);
    EXPECT_FALSE(f.config.empty());
    EXPECT_FALSE(f.data.empty());
}

}  // namespace
