/*
 * Unit tests for the framed socket layer: a checksum that is the byte sum modulo 1000000, an
 * 8-byte little-endian header holding body length and checksum, and a body whose first four bytes
 * are a command with an argument after them. SocketPair gives two connected loopback sockets.
 * SocketStream wraps one end with a timeout and, optionally, a closing check, and sendFrame and
 * receiveFrame move whole bodies across it. sendFile waits for a file through a VirtualPacer,
 * whose clock and pause count the tests read. Its outcome is checked as the FILE or FERR frame
 * that arrives at the other end.
 */
#include "net/block_sock.h"

#include <gtest/gtest.h>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>
#include <filesystem>
#include <random>

#include "temp_dir.h"

namespace quizora::net {
namespace {

using asio::ip::tcp;

// Two ends of a loopback connection.
struct SocketPair {
    asio::io_context io;
    tcp::socket a{io};
    tcp::socket b{io};

    SocketPair() {
        // Port 0 takes any free port. The blocking connect completes against the listen queue
        // before accept is called, so one thread can build both ends.
        tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        a.connect(acceptor.local_endpoint());
        acceptor.accept(b);
    }
    // Raw bytes from a, as a misbehaving peer would send them.
    void raw(std::string_view bytes) { asio::write(a, asio::buffer(bytes.data(), bytes.size())); }
};

// Writes the four bytes lowest first, as the frame header lays them out: le32(4) is 04 00 00 00. A
// negative value goes through uint32, so le32(-5) is FB FF FF FF.
std::string le32(std::int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
}

// "PING" is 80+73+78+71 = 302. A million 0x01 bytes sum to exactly 1000000 and fold to 0. 4000
// bytes of 0xFF sum to 1020000 and leave 20000. checksumAdd continues a running sum, so "PI"
// followed by "NG" gives the same 302 as "PING".
TEST(Checksum, IsTheByteSumModuloOneMillion) {
    EXPECT_EQ(checksum(""), 0);
    EXPECT_EQ(checksum("PING"), 302);
    EXPECT_EQ(checksum(std::string(1000000, '\x01')), 0);
    EXPECT_EQ(checksum(std::string(1000001, '\x01')), 1);
    EXPECT_EQ(checksum("\xFF\xFF"), 510);  // bytes count unsigned
    EXPECT_EQ(checksum(std::string(4000, '\xFF')), 20000);
    EXPECT_EQ(checksumAdd(checksum("PI"), "NG"), 302);
}

TEST(Checksum, WordAtATimeSumMatchesTheByteSum) {
    // Lengths and starts around the word and the fold sizes, high bytes
    // that would carry between lanes, and a start that continues a sum.
    std::mt19937 rng(7);
    // Random bytes, so every lane and carry pattern occurs. The 13 extra bytes let the longest
    // piece start at offsets 0, 1 and 5 without an aligned end.
    std::string bytes(3 * 1024 * 1024 + 13, '\0');
    for (auto& c : bytes) c = static_cast<char>(rng());
    const std::size_t lengths[] = {1, 7, 8, 9, 1023, 1024, 1025, 65536 + 3, bytes.size() - 5};
    for (std::size_t start : {0, 1, 5}) {
        for (std::size_t length : lengths) {
            const std::string_view piece(bytes.data() + start, length);
            // Starting at 999999, one below the modulus, the very first added byte already crosses
            // it.
            std::uint64_t plain = 999999;
            for (char c : piece) plain += static_cast<unsigned char>(c);
            EXPECT_EQ(checksumAdd(999999, piece), static_cast<std::int32_t>(plain % 1000000))
                << start << "+" << length;
        }
    }
    // 2097152 × 255 = 534773760, which still fits an int and leaves 773760 after the modulus.
    EXPECT_EQ(checksum(std::string(2 * 1024 * 1024, '\xFF')), (2 * 1024 * 1024 * 255) % 1000000);
}

TEST(FrameHeader, IsLittleEndianLengthThenChecksum) {
    auto header = encodeFrameHeader(std::string_view("PING"));
    EXPECT_EQ(std::string(header.data(), header.size()), le32(4) + le32(302));
    EXPECT_EQ(encodeFrame("PING"), le32(4) + le32(302) + "PING");

    // The checksum field is decoded as signed, so a negative value such as -5 comes back
    // unchanged.
    auto decoded = decodeFrameHeader((le32(70000) + le32(-5)).data());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->length, 70000);
    EXPECT_EQ(decoded->checksum, -5);
}

// Only lengths from 0 up to and including kMaxFrameBody are accepted.
TEST(FrameHeader, RefusesNegativeAndOversizedLengths) {
    EXPECT_FALSE(decodeFrameHeader((le32(-1) + le32(0)).data()));
    EXPECT_FALSE(decodeFrameHeader((le32(INT32_MIN) + le32(0)).data()));
    EXPECT_FALSE(decodeFrameHeader((le32(kMaxFrameBody + 1) + le32(0)).data()));
    EXPECT_TRUE(decodeFrameHeader((le32(kMaxFrameBody) + le32(0)).data()));
    EXPECT_TRUE(decodeFrameHeader((le32(0) + le32(0)).data()));
}

// The command is the first four bytes and the argument runs from there to the first '|' or the
// end. A body shorter than four bytes has neither.
TEST(FrameBody, CommandAndArgument) {
    struct Case {
        std::string body, command, argument;
    };
    const Case cases[] = {
        {"PING", "PING", ""},
        {"FGETtest.3", "FGET", "test.3"},
        {"FPUTWORK1@45120377.res.3|data|more", "FPUT", "WORK1@45120377.res.3"},
        {"FPUT|data", "FPUT", ""},
        {"FP", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(commandOf(c.body), c.command) << c.body;
        EXPECT_EQ(argumentOf(c.body), c.argument) << c.body;
    }
}

TEST(FrameTransfer, BodiesArriveWhole) {
    std::mt19937 rng(7);
    std::string big(1 << 20, '\0');
    for (auto& ch : big) ch = static_cast<char>(rng());
    for (const std::string& body : {std::string(), std::string("PING"), big}) {
        SocketPair pair;
        SocketStream out(pair.a, Millis{2000});
        SocketStream in(pair.b, Millis{2000});
        // Preset to a non-empty value, so the check below sees that receiveFrame replaced it.
        std::string got = "stale";
        // Send and receive from one thread: the socket buffers would not hold
        // a megabyte, so the sender gets its own thread.
        std::thread sender([&] { EXPECT_TRUE(sendFrame(out, body)); });
        EXPECT_TRUE(receiveFrame(in, got));
        sender.join();
        EXPECT_EQ(got, body);
    }
}

TEST(FrameTransfer, PiecesOfAFrameAreJoined) {
    SocketPair pair;
    std::string frame = encodeFrame("FPUTname|0123456789");
    // The first piece ends inside the length field and the second one byte into the body, so
    // receiveFrame must join reads across both header fields.
    pair.raw(frame.substr(0, 3));
    pair.raw(frame.substr(3, 6));
    pair.raw(frame.substr(9));
    SocketStream in(pair.b, Millis{2000});
    std::string got;
    EXPECT_TRUE(receiveFrame(in, got));
    EXPECT_EQ(got, "FPUTname|0123456789");
}

TEST(FrameTransfer, BadFramesFail) {
    struct Case {
        const char* what;
        std::string bytes;
        bool closeAfter;
    };
    const std::string ping = encodeFrame("PING");
    std::string corrupted = ping;
    // Byte 9 is the second body byte after the 8-byte header. Flipping its low bit changes the sum
    // but not the length.
    corrupted[9] ^= 0x01;
    const Case cases[] = {
        {"sender closes after the length field", le32(4), true},
        {"sender closes inside the body", ping.substr(0, 10), true},
        {"corrupted body byte", corrupted, false},
        {"wrong checksum field", le32(4) + le32(303) + "PING", false},
        // Refused from the header alone: the body is never waited for.
        {"negative length", le32(-4) + le32(0), false},
        {"length above the cap", le32(kMaxFrameBody + 1) + le32(0), false},
    };
    // Each case gets a fresh pair. The 30-second timeout is far beyond the test's run, so a
    // failure has to come from the bytes or the close, not from waiting out the time.
    for (const auto& c : cases) {
        SocketPair pair;
        pair.raw(c.bytes);
        if (c.closeAfter) pair.a.close();
        SocketStream in(pair.b, Millis{30000});
        std::string got = "stale";
        EXPECT_FALSE(receiveFrame(in, got)) << c.what;
        // On every failure the output is emptied. The capacity bound asserts that no large buffer
        // was reserved for a refused length.
        EXPECT_TRUE(got.empty()) << c.what;
        EXPECT_LT(got.capacity(), 4096u) << c.what;
    }
}

TEST(FrameTransfer, SilentPeerTimesOut) {
    SocketPair pair;
    // Only half the header arrives, so only the 50 ms timeout can end the read.
    pair.raw(le32(4));
    SocketStream in(pair.b, Millis{50});
    std::string got;
    EXPECT_FALSE(receiveFrame(in, got));
}

TEST(FrameTransfer, ClosingProgramEndsAWait) {
    SocketPair pair;
    std::atomic<bool> closing{true};
    // The closing check is true from the start, so the wait ends although the peer stays open and
    // the timeout is 30 seconds.
    SocketStream in(pair.b, Millis{30000}, [&] { return closing.load(); });
    std::string got;
    EXPECT_FALSE(receiveFrame(in, got));
}

// m_pair is declared before m_out and m_in, so its sockets exist when the streams wrapping them
// are initialized.
class SendFileTest : public ::testing::Test {
protected:
    std::string receive() {
        std::string body;
        EXPECT_TRUE(receiveFrame(m_in, body));
        return body;
    }

    testing::TempDir m_dir;
    SocketPair m_pair;
    SocketStream m_out{m_pair.a, Millis{2000}};
    SocketStream m_in{m_pair.b, Millis{2000}};
    VirtualPacer m_pacer;
};

TEST_F(SendFileTest, SendsFileAndContent) {
    // The content holds a zero byte, hence the explicit lengths. The frame is "FILE" followed by
    // the raw bytes, and zero pauses show that no waiting happens when the first open succeeds.
    m_dir.write("pic.bmp.0", std::string("BM\0\x01", 4));
    EXPECT_TRUE(sendFile(m_out, m_dir.file("pic.bmp.0"), m_pacer));
    EXPECT_EQ(receive(), std::string("FILEBM\0\x01", 8));
    EXPECT_EQ(m_pacer.pauses, 0);
}

TEST_F(SendFileTest, FileThatCannotBeOpenedGivesFerrAfterOneSecond) {
    // A folder cannot be opened as a file, not even by root.
    std::filesystem::create_directory(m_dir.file("locked.wav.0"));
    EXPECT_FALSE(sendFile(m_out, m_dir.file("locked.wav.0"), m_pacer));
    EXPECT_EQ(receive(), "FERR");
    // Retries go on until at least kFileOpenWait has passed on the pacer and stop within two steps
    // after it.
    EXPECT_GE(m_pacer.now(), kFileOpenWait);
    EXPECT_LT(m_pacer.now(), kFileOpenWait + kFileOpenStep * 2);
}

TEST_F(SendFileTest, FileReleasedWithinTheSecondIsSent) {
    // The file appears at 300 ms, inside the wait, so a later retry opens it and the content is
    // sent.
    m_pacer.onPause = [&](Millis now) {
        if (now >= Millis{300} && !m_dir.exists("late.jpg.0")) m_dir.write("late.jpg.0", "JPEG");
    };
    EXPECT_TRUE(sendFile(m_out, m_dir.file("late.jpg.0"), m_pacer));
    EXPECT_EQ(receive(), "FILEJPEG");
}

TEST_F(SendFileTest, FileTooLargeForAFrameFailsAtOnce) {
    // An opener that reports TooLarge gets FERR with no pause: a file too large for a frame is not
    // retried.
    auto tooLarge = [](const std::string&, std::string&) { return FileOpen::TooLarge; };
    EXPECT_FALSE(sendFile(m_out, m_dir.file("huge.bmp.0"), m_pacer, tooLarge));
    EXPECT_EQ(receive(), "FERR");
    EXPECT_EQ(m_pacer.pauses, 0);
}

TEST_F(SendFileTest, ClosingProgramSendsNothing) {
    // After 200 ms the pacer reports the program closing. sendFile returns false without writing a
    // frame, and closing the sender makes the reader see end of stream instead of a FERR.
    m_pacer.closeAfter = Millis{200};
    EXPECT_FALSE(sendFile(m_out, m_dir.file("missing.0"), m_pacer));
    m_pair.a.close();
    std::string body;
    EXPECT_FALSE(receiveFrame(m_in, body));
}

}  // namespace
}  // namespace quizora::net
