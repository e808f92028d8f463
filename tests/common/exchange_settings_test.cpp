/*
 * Checks that exchangeSeedFrom reads [General] ExchangeSeed as decimal or 0x hex, with names
 * matched regardless of case, and falls back to kExchangeSeed when it is missing or unreadable. An
 * empty file gives the default key.
 */
#include <gtest/gtest.h>

#include "exchange_settings.h"

using namespace quizora;

TEST(ExchangeSeed, DefaultsToTheBuiltInValueAndReadsDecimalOrHex) {
    EXPECT_EQ(exchangeSeedFrom(IniFile::fromBytes("")), kExchangeSeed);
    EXPECT_EQ(exchangeSeedFrom(IniFile::fromBytes("[General]\r\nExchangeSeed=12345\r\n")), 12345u);
    EXPECT_EQ(exchangeSeedFrom(IniFile::fromBytes("[general]\r\nexchangeseed=0xFFFFFFFF\r\n")),
              0xFFFFFFFFu);
    EXPECT_EQ(exchangeSeedFrom(IniFile::fromBytes("[General]\r\nExchangeSeed=junk\r\n")),
              kExchangeSeed);
    EXPECT_EQ(exchangeKeyFrom(IniFile::fromBytes("")), exchangeKey());
}
