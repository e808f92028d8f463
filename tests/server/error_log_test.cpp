#include <gtest/gtest.h>

#include <filesystem>

#include "../temp_dir.h"
#include "cp1251.h"
#include "settings/error_log.h"

using namespace quizora;
using quizora::testing::TempDir;

TEST(ErrorLog, EachMessageOncePerRunAndOnlyWhenOn) {
    TempDir dir;
    srv::ErrorLog log(dir.file("quizsrv-errors.log"),
                      [] { return std::string("16.12.2026 10:00:00"); });
    log.log("before");  // logging is off
    EXPECT_FALSE(dir.exists("quizsrv-errors.log"));

    log.setEnabled(true);
    log.log(std::string("Чтение файла a: ошибка контрольной суммы"_cp));
    log.log(std::string("Чтение файла a: ошибка контрольной суммы"_cp));
    log.log("other");
    EXPECT_EQ(dir.read("quizsrv-errors.log"),
              std::string("16.12.2026 10:00:00 Чтение файла a: ошибка контрольной суммы\r\n"_cp) +
                  "16.12.2026 10:00:00 other\r\n");
}

TEST(ErrorLog, UnwritableLogIsIgnoredAndTriedAgainLater) {
    TempDir dir;
    // A file where the log's folder should be: no one can write there, not
    // even root.
    dir.write("blocked", "keep");
    srv::ErrorLog log(dir.file("blocked/quizsrv-errors.log"),
                      [] { return std::string("16.12.2026 10:00:00"); });
    log.setEnabled(true);
    EXPECT_NO_THROW(log.log("x"));
    EXPECT_EQ(dir.read("blocked"), "keep");

    // Once the folder is there the message is written: the failed attempt
    // did not count as its one entry of the run, and it still comes once.
    std::filesystem::remove(dir.file("blocked"));
    std::filesystem::create_directory(dir.file("blocked"));
    log.log("x");
    log.log("x");
    EXPECT_EQ(dir.read("blocked/quizsrv-errors.log"), "16.12.2026 10:00:00 x\r\n");
}

TEST(ErrorLog, StampHasTheFixedForm) {
    std::string s = srv::nowStamp();
    ASSERT_EQ(s.size(), 19u);
    EXPECT_EQ(s[2], '.');
    EXPECT_EQ(s[5], '.');
    EXPECT_EQ(s[10], ' ');
    EXPECT_EQ(s[13], ':');
}
