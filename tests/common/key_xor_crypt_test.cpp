/*
 * Tests the enciphered record format: an optional ten-byte session code in clear, then the text's
 * lines joined by CR LF and XORed with a repeating key, then the 16-byte MD5 digest of the plain
 * text. Keys come from makeKey's seeded generator, from exchangeKey, or from the last four bytes
 * of a session code. encipher, decipher, decipherText and decipherTexts work on images in memory,
 * while writeEncipheredFile and readEncipheredFile add file access and report failures through an
 * optional message sink. Pinned byte strings fix the format across builds; the other tests check
 * round trips, damage detection and how text splits into lines.
 */
#include <gtest/gtest.h>

#include "../temp_dir.h"
#include "cp1251.h"
#include "key_xor_crypt.h"
#include "md5.h"

using namespace quizora;
using quizora::testing::TempDir;

// Keys, and a whole enciphered file, as an independent implementation of the
// generator and the file layout gives them; written down once. Server and
// station of different builds must agree on these bytes.
TEST(Keys, KnownKeysForFixedSeeds) {
    // With an explicit length, makeKey returns exactly that many bytes; these eight are pinned as
    // given, not derived here.
    EXPECT_EQ(makeKey(1, 8), std::string("\x27\xE1\x4E\x5D\xB6\x68\x45\x74", 8));
    EXPECT_EQ(makeKey(12345, 100),
              std::string("\x76\x61\x32\x9C\xAE\x6D\x83\x32\x28\xEE\xFA\x68\x56\xD0\x92\x80"
                          "\xDC\xD3\xCE\xE6\x4B\x2C\xBE\x82\x49\xC1\x76\x60\x89\x2F\xCB\x3D"
                          "\xDF\x5F\x97\xDB\xD4\x2B\xB4\xD2\x71\x2D\xAA\x4F\xF1\xD8\x50\xF8"
                          "\xB5\x9E\x9F\xCC\x80\xF5\xC0\xB6\xA1\x2A\xCB\x5A\x33\xB6\xB7\x27"
                          "\xB0\x31\x2E\xD3\xE1\xB1\xA2\x41\xB4\xF9\xD9\x4C\x81\x9E\xC8\x68"
                          "\xBD\x25\x33\x95\x50\x89\x55\x9D\xC3\x91\xB7\x35\x25\x22\xCC\x81"
                          "\xC9\x9F\x97\xB5",
                          100));
    // A shorter key is the start of the longer one.
    EXPECT_EQ(makeKey(12345, 10), makeKey(12345, 100).substr(0, 10));
    // Only the first 16 bytes of the exchange key are compared.
    EXPECT_EQ(exchangeKey().substr(0, 16),
              std::string("\xD2\xA6\x21\xF7\xB1\xC2\xBE\x74\xEC\xCA\x49\xDE\xF1\xE0\xFA\xDC", 16));
}

TEST(EncipheredFile, KnownImageForFixedCode) {
    const std::string code = "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA";
    const std::vector<std::string> lines = {"2", std::string("Иванов"_cp), "x"};
    // The lines are 1, 6 and 1 bytes long, and two CR LF pairs join them into a 12-byte body, so
    // the image is 10 code bytes + 12 + 16 digest bytes = 38.
    const std::string image(
        "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xD4\x8B\xDE\x68\x94\xA5"
        "\xB0\x20\x45\x27\x66\xB8\xF5\xAD\xC2\xBA\x3E\xF3\x86\x14\x7C\x43"
        "\x2B\x00\x7D\xB6\x39\x0C",
        38);
    EXPECT_EQ(encipher(keyFromSessionCode(code), code, lines), image);
    std::vector<std::string> got;
    // The key argument is empty: with the header flag set, decipher builds the key from the
    // image's first ten bytes.
    ASSERT_EQ(decipher(image, "", true, got), CipherRead::Ok);
    EXPECT_EQ(got, lines);
}

TEST(Keys, OnlyTheLastFourCodeBytesCount) {
    std::string a = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A";
    std::string b = "\xFF\xFE\xFD\xFC\xFB\xFA\x07\x08\x09\x0A";
    EXPECT_EQ(keyFromSessionCode(a), keyFromSessionCode(b));
    // The bytes 07 08 09 0A, read most significant first, give the seed 0x0708090A; the first six
    // bytes of the code do not enter the key.
    EXPECT_EQ(keyFromSessionCode(a), makeKey(0x0708090A));
    std::string c = a;
    c[9] = 0x0B;
    // Changing only the last byte changes the seed, and so the key.
    EXPECT_NE(keyFromSessionCode(a), keyFromSessionCode(c));
}

TEST(EncipheredFile, LayoutWithoutCode) {
    std::string image = encipher(exchangeKey(), std::nullopt, {"abc"});
    // With no header, the image is just the 3-byte body followed by the 16-byte digest.
    ASSERT_EQ(image.size(), 3u + 16u);
    auto digest = md5("abc");
    // The digest is taken over the plain text, not over the enciphered body.
    EXPECT_EQ(image.substr(3), std::string(digest.begin(), digest.end()));
    EXPECT_NE(image.substr(0, 3), "abc");
}

TEST(EncipheredFile, DifferentKeysDifferentBodiesSameDigest) {
    std::vector<std::string> lines = {"one", "two"};
    auto a = encipher(makeKey(1), std::nullopt, lines);
    auto b = encipher(makeKey(2), std::nullopt, lines);
    // The XORed body depends on the key, but the trailing digest does not, because it covers the
    // plain text.
    EXPECT_NE(a.substr(0, a.size() - 16), b.substr(0, b.size() - 16));
    EXPECT_EQ(a.substr(a.size() - 16), b.substr(b.size() - 16));
}

TEST(EncipheredFile, RoundTripsWithAndWithoutCode) {
    TempDir dir;
    std::string code = "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA";
    // An empty middle line, and a lone CR and LF inside one line, all survive because only CR LF
    // separates lines.
    std::vector<std::string> lines = {"2", std::string("Иванов"_cp), "", "a\rb\nc", "last"};
    RecordingMessages messages;
    ASSERT_TRUE(
        writeEncipheredFile(keyFromSessionCode(code), code, lines, dir.file("rec.1"), &messages));
    std::vector<std::string> got;
    // The key given is ignored: the header's code makes the key.
    EXPECT_EQ(readEncipheredFile("wrong", dir.file("rec.1"), true, got, &messages), CipherRead::Ok);
    EXPECT_EQ(got, lines);
    // The session code is stored in clear as the file's first ten bytes.
    EXPECT_EQ(dir.read("rec.1").substr(0, 10), code);

    // Without a code, the reader needs the same key and a false header flag; a null message sink
    // is accepted by both calls.
    ASSERT_TRUE(writeEncipheredFile(exchangeKey(), std::nullopt, lines, dir.file("a.1"), nullptr));
    EXPECT_EQ(readEncipheredFile(exchangeKey(), dir.file("a.1"), false, got, nullptr),
              CipherRead::Ok);
    EXPECT_EQ(got, lines);
    // Neither successful write nor either read added a message.
    EXPECT_TRUE(messages.entries.empty());
}

TEST(EncipheredFile, EmptyLastLineDoesNotSurvive) {
    std::vector<std::string> got;
    // The body is "a" followed by CR LF; the empty text after the last CR LF is not a line, so
    // only one line comes back.
    auto image = encipher(makeKey(5), std::nullopt, {"a", ""});
    ASSERT_EQ(decipher(image, makeKey(5), false, got), CipherRead::Ok);
    EXPECT_EQ(got, std::vector<std::string>{"a"});
}

TEST(EncipheredFile, AnyChangedByteIsAChecksumError) {
    auto key = makeKey(77);
    auto image = encipher(key, std::nullopt, {"line one", "line two"});
    std::vector<std::string> got;
    for (std::size_t i = 0; i < image.size(); ++i) {
        std::string bad = image;
        // Flipping one bit in any byte, in the body or in the digest, makes the digest check fail;
        // the index is printed on failure.
        bad[i] = static_cast<char>(bad[i] ^ 0x01);
        EXPECT_EQ(decipher(bad, key, false, got), CipherRead::BadChecksum) << i;
    }
    // A neighbouring seed gives a different key, hence a wrong plain text whose digest does not
    // match.
    EXPECT_EQ(decipher(image, makeKey(78), false, got), CipherRead::BadChecksum);
    // An empty key leaves the body enciphered, so its digest does not match either.
    EXPECT_EQ(decipher(image, "", false, got), CipherRead::BadChecksum);
}

TEST(EncipheredFile, ShortForeignAndMissingFiles) {
    TempDir dir;
    std::vector<std::string> got;
    const auto key = makeKey(3);
    // Empty, 15 bytes (fewer than a digest), ten bytes (a code alone) and plain text all read as
    // BadChecksum, both with and without a header.
    for (std::string content : {std::string(), std::string(15, 'x'), std::string(10, 'c'),
                                std::string("plain text, not ours\r\n")}) {
        dir.write("f", content);
        EXPECT_EQ(readEncipheredFile(key, dir.file("f"), false, got, nullptr),
                  CipherRead::BadChecksum);
        EXPECT_EQ(readEncipheredFile(key, dir.file("f"), true, got, nullptr),
                  CipherRead::BadChecksum);
    }
    RecordingMessages messages;
    // A missing file is CannotOpen, not BadChecksum, and it reports exactly one message naming the
    // path in quotes.
    EXPECT_EQ(readEncipheredFile(key, dir.file("none"), false, got, &messages),
              CipherRead::CannotOpen);
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_EQ(messages.entries[0].text,
              std::string("Не удалось открыть файл "_cp) + "\"" + dir.file("none") + "\"");
}

TEST(EncipheredFile, WriteFailuresAndBadCodeAreReported) {
    TempDir dir;
    RecordingMessages messages;
    EXPECT_FALSE(
        writeEncipheredFile(makeKey(1), std::nullopt, {"x"}, dir.file("no/such/f"), &messages));
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_EQ(messages.entries[0].text,
              std::string("Не удалось записать файл "_cp) + "\"" + dir.file("no/such/f") + "\"");

    messages.entries.clear();
    EXPECT_TRUE(
        writeEncipheredFile(makeKey(1), std::string("short"), {"x"}, dir.file("g"), &messages));
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_EQ(messages.entries[0].text, "Неверная длина кодовой строки!"_cp);
}

// The word-at-a-time XOR against the byte-at-a-time definition, for lengths
// around the key's and the word's boundaries.
TEST(Keys, XorWithKeyMatchesByteByByte) {
    // Key lengths 1, 7, 8 and kKeyLength, against sizes from 0 to 1000, make both the key repeat
    // and the end of the data fall at uneven places.
    for (std::size_t keyLength : {std::size_t{1}, std::size_t{7}, std::size_t{8}, kKeyLength}) {
        const std::string key = makeKey(99, keyLength);
        for (std::size_t size : {0, 1, 7, 8, 9, 99, 100, 101, 207, 1000}) {
            std::string data(size, '\0');
            for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 37 + 11);
            std::string expected = data;
            for (std::size_t i = 0; i < size; ++i)
                expected[i] = static_cast<char>(expected[i] ^ key[i % key.size()]);
            xorWithKey(data, key);
            EXPECT_EQ(data, expected) << keyLength << " " << size;
        }
    }
    std::string unchanged = "abc";
    // An empty key leaves the data unchanged.
    xorWithKey(unchanged, "");
    EXPECT_EQ(unchanged, "abc");
}

// Lines end at CR LF only: a lone CR or LF stays in its line, and the text
// after the last CR LF is a line only when it is not empty.
TEST(EncipheredFile, TextSplitsIntoTheSameLinesAsTheLineReader) {
    const std::string code = "\x21\x32\x43\x54\x65\x76\x17\x28\x39\x4A";
    const std::string key = keyFromSessionCode(code);
    struct Case {
        std::string text;
        std::vector<std::string_view> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"\r\n\r\n", {"", ""}},
        {"a\nb\rc\r\n\rd", {"a\nb\rc", "\rd"}},
        {"a\r\r\n\nb", {"a\r", "\nb"}},
        {"\n\r\n", {"\n"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cipherLines(c.text), c.lines) << c.text;
        // An image of exactly this text, as a station writes its lines.
        Md5Digest digest = md5(c.text);
        std::string body = c.text;
        xorWithKey(body, key);
        const std::string image =
            code + body + std::string(reinterpret_cast<const char*>(digest.data()), 16);
        std::string text = "left as it was";
        // Empty key with the header flag: the code in the image supplies the key, and decipherText
        // returns the whole text without splitting it.
        ASSERT_EQ(decipherText(image, {}, true, text), CipherRead::Ok);
        EXPECT_EQ(text, c.text);
        std::vector<std::string> lines;
        ASSERT_EQ(decipher(image, {}, true, lines), CipherRead::Ok);
        EXPECT_EQ(lines, std::vector<std::string>(c.lines.begin(), c.lines.end()));
        std::string damaged = image;
        damaged[damaged.size() - 1] ^= 1;
        // Flipping the digest's last bit fails the check, and the text from the previous good read
        // is left as it was.
        EXPECT_EQ(decipherText(damaged, {}, true, text), CipherRead::BadChecksum);
        EXPECT_EQ(text, c.text);
    }
}

// Many images deciphered together give, image by image, what one at a time
// gives: good ones of every size with and without a code header among
// damaged, short and foreign ones.
TEST(EncipheredFile, ManyAtOnceAsOneByOne) {
    const std::string code = "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA";
    const auto key = makeKey(9);
    std::vector<std::string> images;
    // Line counts 0 to 39 give images of many sizes; even indexes carry a code header and odd
    // indexes do not.
    for (int lines = 0; lines < 40; ++lines) {
        std::vector<std::string> text;
        for (int i = 0; i < lines; ++i) text.push_back(std::string(i * 3, 'a' + i % 26));
        images.push_back(encipher(keyFromSessionCode(code), code, text));
        images.push_back(encipher(key, std::nullopt, text));
    }
    // Index 7 is the headerless image of three lines, whose body is 0 + 2 + 3 + 2 + 6 = 13 bytes,
    // so byte 12 is its last body byte.
    images[7][12] = static_cast<char>(images[7][12] ^ 0x20);          // a body byte
    // Index 30 is the header image of 15 lines.
    images[30].back() = static_cast<char>(images[30].back() ^ 0x01);  // the digest
    images.push_back("");
    images.push_back(std::string(15, 'x'));
    // A real code followed by 15 bytes, which are too few to hold even a digest.
    images.push_back(code + std::string(15, 'x'));
    for (bool header : {true, false}) {
        std::vector<std::string> many = images;
        // In header mode the key argument is empty because each image's code supplies it;
        // decipherTexts replaces every readable image in many with its text.
        const auto results = decipherTexts(many, header ? std::string_view() : key, header);
        ASSERT_EQ(results.size(), images.size());
        // Of the 40 images of the mode's own kind, one is damaged, leaving 39; the count being
        // exactly 39 shows the other kind and the three extras all fail.
        int ok = 0;
        for (std::size_t i = 0; i < images.size(); ++i) {
            std::string one;
            const CipherRead alone =
                decipherText(images[i], header ? std::string_view() : key, header, one);
            EXPECT_EQ(results[i], alone) << i;
            if (alone != CipherRead::Ok) continue;
            EXPECT_EQ(many[i], one) << i;
            ++ok;
        }
        // Every intact image of its own kind reads, the damaged ones do not.
        EXPECT_EQ(ok, 39) << header;
    }
}
