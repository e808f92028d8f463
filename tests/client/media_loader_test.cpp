// Pictures and sounds fetched away from the window thread: fetches from
// several threads at once, each with its own connection, against a real TCP
// listener and over the folder; the loader shows results on the window
// thread, asks there while the server is silent, and never puts an earlier
// question's picture on the current one.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "../temp_dir.h"
#include "cp1251.h"
#include "exchange/station_exchange.h"
#include "exchange/tcp_listener.h"
#include "exchange/tcp_station_client.h"
#include "flow_fixture.h"
#include "key_xor_crypt.h"
#include "testing/media_loader.h"

using namespace quizora;
using namespace quizora::cln;
using quizora::testing::RecordingWindows;
using quizora::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr int kSession = 4;
const std::string kStation = "WORK1@45120377";
const std::string kCode = "\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A";

std::string str(std::string_view v) {
    return std::string(v);
}

// The server serves the copies of running tests only.
std::string runningTable() {
    return std::to_string(kSession) + "~" + kCode + "~T~20|";
}

std::string pictureQuestion() {
    return str(
        "Сервер не отвечает, не удалось загрузить рисунок.\r\n"
        "Ожидать восстановления связи после сбоя?"_cp);
}
std::string soundQuestion() {
    return str(
        "Сервер не отвечает, не удалось загрузить звук.\r\n"
        "Ожидать восстановления связи после сбоя?"_cp);
}

TQuest quest(std::string picture, std::string sound) {
    TQuest q;
    q.Text = "0.Q";
    q.Picture = std::move(picture);
    q.Sound = std::move(sound);
    return q;
}

// Answers each question by calling `onAsk` first (the world may change
// there), then with its result.
class AskingMessages : public RecordingMessages {
public:
    bool ask(const std::string& text) override {
        RecordingMessages::ask(text);
        return onAsk ? onAsk() : false;
    }
    std::function<bool()> onAsk;
};

enum class Mode { Directory, Tcp };

class Media : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        std::filesystem::create_directory(netDir());
        if (GetParam() == Mode::Directory) {
            m_exchange = std::make_unique<DirStationExchange>(netDir(), kStation, exchangeKey(),
                                                              m_pacer, m_messages);
            return;
        }
        m_listener = std::make_unique<srv::TcpListener>(srv::ListenerHooks{
            [this] { return netDir(); }, [] { return runningTable(); }, nullptr});
        ASSERT_TRUE(m_listener->open(0));
        m_port = m_listener->port();
        m_client = std::make_unique<TcpStationClient>("127.0.0.1", m_port, m_pacer, &m_log);
        m_exchange = std::make_unique<TcpStationExchange>(*m_client, kStation, m_pacer, m_messages);
    }

    std::string netDir() const { return m_dir.path() + "net/"; }
    void put(const std::string& name, const std::string& bytes) {
        m_dir.write("net/" + name + "." + std::to_string(kSession), bytes);
    }

    // Takes the loader's results as the window's timer would, until the
    // question's picture and sound are settled.
    void settle(MediaLoader& loader) {
        for (int i = 0; i < 100 && !loader.settled(); ++i) {
            loader.waitForResult(Millis(10000));
            loader.deliver();
        }
        ASSERT_TRUE(loader.settled());
    }

    TempDir m_dir;
    RealPacer m_pacer;
    AskingMessages m_messages;
    RecordingLog m_log;
    int m_port = 0;
    std::unique_ptr<srv::TcpListener> m_listener;
    std::unique_ptr<TcpStationClient> m_client;
    std::unique_ptr<StationExchange> m_exchange;
    RecordingWindows m_view;
};

}  // namespace

TEST_P(Media, TwoThreadsFetchAtOnceWhileTheWindowSendsRecords) {
    // Distinct bytes per file, large enough that transfers overlap.
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) {
        names.push_back("pic" + std::to_string(i) + ".bmp");
        put(names.back(), "BM" + std::string(200000 + i, static_cast<char>('a' + i)));
    }
    put("ton.wav", "RIFF" + std::string(150000, 's'));

    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    auto loaderThread = [&](int first) {
        RealPacer pacer;  // a loader's own waits, without the window's idle step
        while (!go) std::this_thread::yield();
        for (int round = 0; round < 4; ++round) {
            for (int i = first; i < 6; i += 2) {
                MediaFetch f =
                    fetchMedia(*m_exchange, MediaKind::Picture, names[i], kSession, pacer);
                if (f.status != FetchStatus::Fetched || !f.picture ||
                    f.picture->bytes != "BM" + std::string(200000 + i, static_cast<char>('a' + i)))
                    ++wrong;
            }
            MediaFetch s = fetchMedia(*m_exchange, MediaKind::Sound, "ton.wav", kSession, pacer);
            if (s.status != FetchStatus::Fetched || s.sound != "RIFF" + std::string(150000, 's'))
                ++wrong;
        }
    };
    std::thread a(loaderThread, 0);
    std::thread b(loaderThread, 1);
    go = true;
    // The window thread writes records through the same exchange meanwhile.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(m_exchange->sendRecord(kStation + ".res." + std::to_string(kSession),
                                           {str("Иванов"_cp), "00:0" + std::to_string(i)}, kCode));
    a.join();
    b.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_THAT(m_messages.entries, IsEmpty());
}

TEST_P(Media, FetchOutcomes) {
    put("kletki.bmp", "BM");
    put("zakon.rtf", "{\\rtf1 a\r\nb}");
    RealPacer pacer;
    MediaFetch f = fetchMedia(*m_exchange, MediaKind::Picture, "zakon.rtf", kSession, pacer);
    ASSERT_EQ(f.status, FetchStatus::Fetched);
    EXPECT_THAT(f.picture->rtfLines, ElementsAre("{\\rtf1 a", "b}"));
    // Names that cannot be fetched are refused at once, without a box.
    struct Case {
        MediaKind kind;
        const char* name;
    } refused[] = {{MediaKind::Picture, "photo.png"},
                   {MediaKind::Picture, "../kletki.bmp"},
                   {MediaKind::Sound, "a/ton.wav"},
                   {MediaKind::Sound, ""}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fetchMedia(*m_exchange, c.kind, c.name, kSession, pacer).status,
                  FetchStatus::Refused);
    }
    // A stopped loader's fetch ends at once as stopped.
    RealPacer stopped;
    stopped.requestClose();
    EXPECT_EQ(fetchMedia(*m_exchange, MediaKind::Sound, "none.wav", kSession, stopped).status,
              FetchStatus::Stopped);
    EXPECT_THAT(m_messages.entries, IsEmpty());
}

TEST_P(Media, TheLoaderShowsPictureThenSound) {
    put("kletki.bmp", "BM");
    put("ton.wav", "RIFF");
    MediaLoader loader(*m_exchange, m_messages, m_view);
    loader.load(quest("kletki.bmp", "ton.wav"), kSession);
    settle(loader);
    loader.load(quest("", ""), kSession);
    EXPECT_TRUE(loader.settled());  // nothing to fetch: shown at once
    loader.load(quest("photo.png", ""), kSession);
    EXPECT_TRUE(loader.settled());
    EXPECT_THAT(m_view.media, ElementsAre("picture .bmp BM", "sound RIFF", "default picture",
                                          "no sound", "default picture", "no sound"));
    EXPECT_THAT(m_messages.texts(),
                ElementsAre(str("Неизвестное расширение файла '.png'. Ошибка загрузки "
                                "иллюстрации."_cp)));
}

TEST_P(Media, AnEarlierQuestionsPictureNeverReachesTheWindow) {
    put("kletki.bmp", "BM");
    put("flag.jpg", "JPEG");
    MediaLoader loader(*m_exchange, m_messages, m_view);
    loader.load(quest("kletki.bmp", ""), kSession);
    // The pupil moves on before the first picture has been shown.
    loader.waitForResult(Millis(10000));
    loader.load(quest("flag.jpg", ""), kSession);
    settle(loader);
    EXPECT_THAT(m_view.media, ElementsAre("picture .jpg JPEG", "no sound"));
}

INSTANTIATE_TEST_SUITE_P(Modes, Media, ::testing::Values(Mode::Directory, Mode::Tcp),
                         [](const auto& info) {
                             return info.param == Mode::Directory ? "Directory" : "Tcp";
                         });

// The server goes silent over TCP (the listener closes): the pupil is asked
// on the window thread, and the fetch is made again when he agrees. A copy
// that is not there fails like a silent server.
TEST(MediaOutage, ThePupilIsAskedOnTheWindowThreadWhileTheServerIsSilent) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() + "net");
    dir.write("net/kletki.bmp.4", "BM");  // no sound copy: its fetch fails too
    srv::TcpListener listener(srv::ListenerHooks{[&] { return dir.path() + "net/"; },
                                                 [] { return runningTable(); }, nullptr});
    ASSERT_TRUE(listener.open(0));
    const int port = listener.port();
    RealPacer pacer;
    AskingMessages messages;
    TcpStationClient client("127.0.0.1", port, pacer);
    TcpStationExchange exchange(client, kStation, pacer, messages);
    RecordingWindows view;
    MediaLoader loader(exchange, messages, view);

    const auto windowThread = std::this_thread::get_id();
    int asked = 0;
    messages.onAsk = [&] {
        EXPECT_EQ(std::this_thread::get_id(), windowThread);
        ++asked;
        // The first time the pupil waits and the server comes back; the
        // second time (the sound) he gives up.
        if (asked == 1) return listener.open(port);
        return false;
    };
    listener.close();
    loader.load(quest("kletki.bmp", "ton.wav"), kSession);
    for (int i = 0; i < 100 && !loader.settled(); ++i) {
        loader.waitForResult(Millis(10000));
        loader.deliver();
    }
    ASSERT_TRUE(loader.settled());
    EXPECT_THAT(messages.texts(), ElementsAre(pictureQuestion(), soundQuestion()));
    EXPECT_THAT(view.media, ElementsAre("picture .bmp BM", "no sound"));
}

// Over the folder a missing picture is waited for, then the pupil is asked;
// he gives up and the default picture shows.
TEST(MediaOutage, GivingUpShowsTheDefaultPicture) {
    TempDir dir;
    VirtualPacer unused;
    AskingMessages messages;
    DirStationExchange exchange(dir.path() + "gone/", kStation, exchangeKey(), unused, messages);
    RecordingWindows view;
    MediaLoader loader(exchange, messages, view);
    loader.load(quest("", "ton.wav"), kSession);
    for (int i = 0; i < 10 && !loader.settled(); ++i) {
        loader.waitForResult(Millis(10000));
        loader.deliver();
    }
    ASSERT_TRUE(loader.settled());
    EXPECT_THAT(messages.texts(), ElementsAre(soundQuestion()));
    EXPECT_THAT(view.media, ElementsAre("default picture", "no sound"));
    // The window's pacer was never used by the loader's thread.
    EXPECT_EQ(unused.pauses, 0);
}
