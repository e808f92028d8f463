#include <gtest/gtest.h>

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

TEST(ErrorLog, UnwritableLogIsIgnored) {
    srv::ErrorLog log("/nonexistent-folder/quizsrv-errors.log");
    log.setEnabled(true);
    log.log("x");  // must not throw
    SUCCEED();
}

TEST(ErrorLog, StampHasTheFixedForm) {
    std::string s = srv::nowStamp();
    ASSERT_EQ(s.size(), 19u);
    EXPECT_EQ(s[2], '.');
    EXPECT_EQ(s[5], '.');
    EXPECT_EQ(s[10], ' ');
    EXPECT_EQ(s[13], ':');
}
