/*
 * Registers a pupil for a chosen test and turns the server's package into the station's TestSetup.
 * Registration reads the run's announcement through one StationExchange, made on first use for
 * folder or TCP mode, then stops the test list, sends the registration and waits for the package.
 * The package's first line becomes the restriction word, marker lines thin their groups at random,
 * and the rest is scrambled and optionally shuffled. In TCP mode one ListPoller feeds both the
 * test list and the exchange's announcement lookup; continueRun skips all this for a setup
 * restored from a journal.
 */
#include "registration/registration.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "cp1251.h"
#include "exchange/tcp_station_client.h"
#include "line_mask.h"
#include "marks_scale.h"
#include "text_util.h"

namespace quizora::cln {

namespace {

constexpr std::string_view kGroupMarker = "<?>";
constexpr int kShuffleExchanges = 200;
constexpr int kShuffleDraw = 1000;
constexpr int kFullScreenWidth = 694;
constexpr int kFullScreenHeight = 110;

// Which lines are still kept, able to name the r-th kept one in log time,
// so that thinning a group of any size costs no more than sorting it.
class KeptLines {
public:
    // A Fenwick tree over n lines, all counted as kept, where i & (~i + 1) is the lowest set bit
    // of i: slot i (from 1) counts a run of lines ending at line i - 1, and each slot adds itself
    // to the next slot covering it, so the build is linear. With n = 4 the slots become 1, 2, 1,
    // 4.
    explicit KeptLines(std::size_t n) : m_tree(n + 1, 0) {
        for (std::size_t i = 1; i <= n; ++i) {
            m_tree[i] += 1;
            const std::size_t up = i + (i & (~i + 1));
            if (up <= n) m_tree[up] += m_tree[i];
        }
    }
    void remove(std::size_t index) {
        // Line indexes start at 0 and slots at 1, hence index + 1; every slot covering the line
        // loses one.
        for (std::size_t i = index + 1; i < m_tree.size(); i += i & (~i + 1)) --m_tree[i];
    }
    // Kept lines before `index`.
    std::size_t keptBefore(std::size_t index) const {
        std::size_t sum = 0;
        for (std::size_t i = index; i > 0; i -= i & (~i + 1)) sum += m_tree[i];
        return sum;
    }
    // Index of the k-th kept line, counting from 1.
    std::size_t kth(std::size_t k) const {
        const std::size_t n = m_tree.size() - 1;
        std::size_t pos = 0;
        // Descends by powers of two, taking a step while the slots passed hold fewer than k kept
        // lines; the 1-based slot it stops before is the 0-based index of the k-th kept line. With
        // four kept and k = 3 it takes step 2 (k becomes 1), refuses step 1 and returns 2.
        for (std::size_t step = std::bit_floor(n); step > 0; step >>= 1) {
            if (pos + step <= n && m_tree[pos + step] < k) {
                pos += step;
                k -= m_tree[pos];
            }
        }
        return pos;
    }

private:
    std::vector<std::size_t> m_tree;
};

// The TCP exchange together with the client it talks through, so that the
// test can take both over from the registration window.
struct ClientHolder {
    std::unique_ptr<TcpStationClient> client;
};

// ClientHolder is listed first, so its client is made before TcpStationExchange takes a reference
// to it and is destroyed after it.
class OwningTcpExchange : private ClientHolder, public TcpStationExchange {
public:
    OwningTcpExchange(std::unique_ptr<TcpStationClient> client, std::string prefix, Pacer& pacer,
                      Messages& messages, std::function<std::optional<std::string>()> lastList)
        : ClientHolder{std::move(client)},
          TcpStationExchange(*ClientHolder::client, std::move(prefix), pacer, messages,
                             std::move(lastList)) {}
};

// The surname as the record carries it: one line, trimmed, no longer than
// the field allows.
std::string cleanSurname(std::string_view text) {
    // The length cut comes before trimming, so leading spaces count toward it.
    std::string s(text.substr(0, kMaxSurnameLength));
    std::replace_if(
        s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return trim(s);
}

// 0 forces a mode off, 1 forces it on, any other value leaves the station's own setting.
bool modeOf(int wordPart, bool own) {
    if (wordPart == 0) return false;
    if (wordPart == 1) return true;
    return own;
}

}  // namespace

// Walks backward so each marker already knows where its group ends: at the next marker or the end.
// A marker "<?>k" keeps k of the lines after it, the others dropped at random one at a time; the
// marker itself always goes. A count that is not a number (read as -1) or not below the group's
// size keeps the whole group. For five lines under "<?>2", draws below 5, 4 and 3 leave two.
void keepGroupShares(std::vector<std::string>& lines, RandomSource& random) {
    const std::size_t n = lines.size();
    KeptLines kept(n);
    std::vector<bool> keep(n, true);
    std::size_t groupEnd = n;
    for (std::size_t i = n; i-- > 0;) {
        if (!startsWith(lines[i], kGroupMarker)) continue;
        keep[i] = false;
        kept.remove(i);
        const long long k =
            strToIntDef(trimView(std::string_view(lines[i]).substr(kGroupMarker.size())), -1);
        // The group: every line after the marker up to the next marker.
        std::size_t m = groupEnd - i - 1;
        // Groups further on are already thinned but lie after i, so this counts only lines before
        // the group; its kept lines are ranks first + 1 to first + m.
        const std::size_t first = kept.keptBefore(i + 1);
        while (k >= 0 && static_cast<std::size_t>(k) < m) {
            const int range =
                static_cast<int>(std::min<std::size_t>(m, std::numeric_limits<int>::max()));
            // Clamped so that a draw outside 0 to range - 1 still names a line of this group.
            const int draw = std::clamp(random.below(range), 0, range - 1);
            const std::size_t gone = kept.kth(first + static_cast<std::size_t>(draw) + 1);
            keep[gone] = false;
            kept.remove(gone);
            --m;
        }
        groupEnd = i;
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!keep[i]) continue;
        if (out != i) lines[out] = std::move(lines[i]);
        ++out;
    }
    lines.resize(out);
}

void shuffleQuestions(std::vector<std::string>& lines, RandomSource& random) {
    if (lines.empty()) return;
    const std::size_t n = lines.size();
    for (int i = 0; i < kShuffleExchanges; ++i) {
        // Positions are drawn below kShuffleDraw and reduced modulo the line count; the number of
        // exchanges does not depend on that count.
        const std::size_t a = static_cast<std::size_t>(random.below(kShuffleDraw)) % n;
        const std::size_t b = static_cast<std::size_t>(random.below(kShuffleDraw)) % n;
        if (a != b) std::swap(lines[a], lines[b]);
    }
}

QuestionList prepareQuestionList(std::vector<std::string> lines, bool shuffle,
                                 RandomSource& random) {
    QuestionList list;
    if (lines.empty()) return list;
    // The first line is the restriction word, 255 when it is not a number; it is removed before
    // the groups are thinned.
    list.restrictionWord = strToIntDef(trimView(lines.front()), 255);
    lines.erase(lines.begin());
    // Thinning reads the marker lines as received, so it comes before the lines are scrambled.
    keepGroupShares(lines, random);
    for (auto& line : lines) scrambleInPlace(line);
    if (shuffle) shuffleQuestions(lines, random);
    list.questions = std::move(lines);
    return list;
}

TestModes testModes(const Restriction& r, const StationSettings& s) {
    TestModes modes;
    modes.fullScreen = modeOf(r.fullScreen, s.fullScreen);
    modes.stayOnTop = modeOf(r.stayOnTop, s.stayOnTop);
    modes.showResult = r.showResult;
    return modes;
}

Shift fullScreenShift(int workWidth, int workHeight) {
    // Centres the fixed full-screen area in the work area: for 1024 by 768 the shift is (1025 -
    // 694) / 2 = 165 and (769 - 110) / 2 = 329. A work area smaller than it gives a negative
    // shift.
    return {(workWidth + 1 - kFullScreenWidth) / 2, (workHeight + 1 - kFullScreenHeight) / 2};
}

// ---- Registration ----

Registration::Registration(StationSettings settings, StationServices services)
    : m_settings(std::move(settings)),
      m_pacer(services.pacer),
      m_messages(services.messages),
      m_random(services.random),
      m_prefix(std::move(services.prefix)),
      m_log(services.log),
      m_tests([this] { return currentEntries(); }),
      m_status(m_settings.status) {}

Registration::~Registration() {
    if (m_poller) m_poller->stop();
}

bool Registration::open() {
    if (m_settings.mode() == ExchangeMode::Directory) {
        if (auto problem = exchangeDirProblem(m_settings); !problem.empty()) {
            m_messages.error(problem);
            return false;
        }
    } else if (!m_poller) {
        m_poller =
            std::make_shared<ListPoller>(m_settings.serverAddress, m_settings.tcpPort, m_log);
        m_poller->start();
    }
    m_tests.refresh();
    changed();
    return true;
}

std::vector<TestEntry> Registration::currentEntries() const {
    if (m_settings.mode() == ExchangeMode::Directory) {
        if (!exchangeDirProblem(m_settings).empty()) return {};
        return entriesFromDirectory(m_settings.exchangeDir, m_settings.exchangeKey);
    }
    if (!m_poller) return {};
    // Before the poller's first reply the entries come from an empty reply.
    return entriesFromListReply(m_poller->lastReply().value_or(std::string()));
}

StationExchange& Registration::exchange() {
    if (m_exchange) return *m_exchange;
    // A continued run's prefix wins over the prefix service; with neither the prefix is empty.
    const std::string prefix =
        !m_continuedPrefix.empty() ? m_continuedPrefix : (m_prefix ? m_prefix() : std::string());
    if (m_settings.mode() == ExchangeMode::Directory) {
        m_exchange = std::make_unique<DirStationExchange>(
            m_settings.exchangeDir, prefix, m_settings.exchangeKey, m_pacer, m_messages);
    } else {
        // The announcement comes from the list thread's last reply.
        std::weak_ptr<ListPoller> poller = m_poller;
        m_exchange = std::make_unique<OwningTcpExchange>(
            std::make_unique<TcpStationClient>(m_settings.serverAddress, m_settings.tcpPort,
                                               m_pacer, m_log),
            prefix, m_pacer, m_messages, [poller]() -> std::optional<std::string> {
                auto p = poller.lock();
                return p ? p->lastReply() : std::nullopt;
            });
    }
    return *m_exchange;
}

void Registration::setStatus(std::string_view text) {
    m_status = std::string(text);
    changed();
}

void Registration::changed() {
    if (onChanged) onChanged();
}

void Registration::stopList() {
    m_tests.stop();
    if (m_poller) m_poller->stop();
}

void Registration::resetAfterWait() {
    m_status = std::string(" Истек интервал ожидания."_cp);
    m_inputEnabled = true;
    m_waitPanel = false;
    changed();
}

RegisterResult Registration::failed() {
    m_inputEnabled = true;
    changed();
    return RegisterResult::Failed;
}

RegisterResult Registration::registerPupil(std::string_view surnameText) {
    const std::string surname = cleanSurname(surnameText);
    if (surname.empty()) {
        m_messages.error(std::string("Фамилия не может быть пустой!"_cp));
        return RegisterResult::Failed;
    }
    const TestEntry* entry = m_tests.selected();
    if (!entry) {
        m_messages.error(std::string("Не выбран ни один из тестов"_cp));
        return RegisterResult::Failed;
    }
    const int session = entry->session;
    m_inputEnabled = false;
    setStatus(" Попытка установить связь с сервером ..."_cp);

    StationExchange& ex = exchange();
    Announcement announcement;
    const int read = ex.readAnnouncement(session, announcement);
    // A closing program ends registration after each step that may wait on the server.
    if (m_pacer.closing()) return RegisterResult::ProgramEnds;
    // 2 means the server sent an invalid file; any other nonzero result means no connection.
    if (read == 2) {
        m_messages.error(
            std::string("С сервера поступил неверный файл. Регистрация прекращена."_cp));
        setStatus(" Ошибка регистрации."_cp);
        return failed();
    }
    if (read != 0) {
        setStatus(" Не удалось установить связь с сервером."_cp);
        return failed();
    }

    // The list stops only once the announcement is read, so a failed attempt leaves it running for
    // another choice.
    stopList();
    m_testName = announcement.title;
    ex.sendRegistration(session, surname, announcement);
    if (m_pacer.closing()) return RegisterResult::ProgramEnds;
    m_waitPanel = true;
    setStatus(" Связь с сервером установлена."_cp);

    TestPackage package;
    switch (ex.receivePackage(session, package)) {
        case PackageStatus::Ok:
            break;
        case PackageStatus::BadVersion:
            return RegisterResult::ProgramEnds;
        case PackageStatus::NotReceived:
        case PackageStatus::BadChecksum:
            if (m_pacer.closing()) return RegisterResult::ProgramEnds;
            resetAfterWait();
            return RegisterResult::Failed;
    }

    QuestionList list = prepareQuestionList(std::move(package.lines), m_settings.shuffle, m_random);
    // A package with nothing but the restriction line, or whose groups thin to nothing, leaves no
    // questions and is refused.
    if (list.questions.empty()) {
        setStatus(" Ошибка передачи данных."_cp);
        m_messages.error(std::string(
            "С сервера поступил неверный файл с данными теста. Перезапустите тест на сервере."_cp));
        resetAfterWait();
        return RegisterResult::Failed;
    }

    // Cleared first, so no field of an earlier registration remains.
    m_setup = TestSetup{};
    m_setup.session = session;
    m_setup.code = announcement.code;
    m_setup.key = announcement.sessionKey;
    m_setup.title = announcement.title;
    m_setup.minutes = announcement.minutes;
    m_setup.surname = surname;
    m_setup.restrictionWord = list.restrictionWord;
    m_setup.restriction = Restriction::decode(list.restrictionWord);
    m_setup.marks = parseMarksLine(package.marksLine);
    m_setup.questions = std::move(list.questions);
    setStatus(" Тест получен и расшифрован."_cp);
    return RegisterResult::Registered;
}

RegisterResult Registration::continueRun(TestSetup setup, std::string prefix) {
    m_continuedPrefix = std::move(prefix);
    // Dropped and made again at once, so that the exchange works under the journal's prefix rather
    // than one chosen earlier.
    m_exchange.reset();
    exchange();
    stopList();
    m_inputEnabled = false;
    m_testName = setup.title;
    m_setup = std::move(setup);
    setStatus(" Тест продолжен."_cp);
    return RegisterResult::Registered;
}

bool Registration::confirmClose() {
    return m_messages.askDestructive(
        std::string("Вы действительно хотите отказаться от тестирования?"_cp));
}

}  // namespace quizora::cln
