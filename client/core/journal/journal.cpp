/*
 * Reads and writes the station's journal of a running test, a file that lets a run be continued
 * after the program stops. A journal is one header line (kMagic, the version, the body length and
 * the body's MD5) followed by one line per value, written as key=escaped value and scrambled line
 * by line. The setup part and the run part are encoded separately and joined by journalBytes.
 * decodeJournal checks the header, length and checksum, feeds each line to BodyReader, checks that
 * the values agree and rebuilds the derived key and restriction. The file functions write through
 * a temporary name and a rename, list journals newest first, remove expired ones, move declined
 * ones aside and choose the folder.
 */
#include "journal/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <random>
#include <system_error>

#include "disk_path.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "line_mask.h"
#include "md5.h"
#include "platform/process_paths.h"
#include "text_util.h"

namespace quizora::cln {

namespace {

constexpr std::string_view kMagic = "QUIZORA-JOURNAL";
constexpr std::string_view kJournalFolder = "journal/";
// No real test has more questions or lines than these.
constexpr std::size_t kMaxLines = 1'000'000;
// Bounds position and answered. kMaxLines is one count shared by every q, queue, res and log line
// of a body.
constexpr int kMaxQuestions = 100'000;

// Backslash, CR and LF written as "\\", "\r" and "\n": a value stays on
// its line whatever the pupil typed.
std::string escape(std::string_view value) {
    // Example: the two characters backslash and n become three, backslash backslash n, which
    // unescape reads back as backslash and n rather than as a line break.
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Nothing on a lone trailing backslash or an unknown escape, which decodeJournal turns into a
// refusal.
std::optional<std::string> unescape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        // Steps past the backslash to the escaped character.
        if (++i >= value.size()) return std::nullopt;
        switch (value[i]) {
            case '\\':
                out += '\\';
                break;
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

// The newline is added after scrambling, and decodeJournal splits on newlines before unscrambling,
// so each line is scrambled on its own.
class BodyWriter {
public:
    void put(std::string_view key, std::string_view value) {
        std::string line(key);
        line += '=';
        line += escape(value);
        scrambleInPlace(line);
        m_body += line;
        m_body += '\n';
    }
    void put(std::string_view key, std::int64_t value) { put(key, std::to_string(value)); }
    // Moves the body out; a writer is used for one body.
    std::string take() { return std::move(m_body); }

private:
    std::string m_body;
};

std::optional<std::int64_t> number(std::string_view text, std::int64_t low, std::int64_t high) {
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be a number: "12x" stops at x and is refused, as is an empty text; the
    // bounds are inclusive.
    if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high)
        return std::nullopt;
    return v;
}

// Reads the body's keys into a journal; false on anything it cannot take.
class BodyReader {
public:
    explicit BodyReader(Journal& j) : m_j(j) {}

    bool line(std::string_view key, std::string value) {
        Journal& j = m_j;
        RunSnapshot& r = j.run;
        TestSetup& s = j.setup;
        // The list keys append in file order; every other key keeps its last value.
        if (key == "q") return push(s.questions, std::move(value));
        if (key == "queue") return push(r.queue, std::move(value));
        if (key == "res") return push(r.resultLines, std::move(value));
        if (key == "log") return push(r.logLines, std::move(value));
        if (key == "server") return text(j.server, std::move(value));
        if (key == "prefix") return text(j.prefix, std::move(value));
        if (key == "code") return text(s.code, std::move(value));
        if (key == "title") return text(s.title, std::move(value));
        if (key == "surname") return text(s.surname, std::move(value));
        if (key == "random") return text(r.randomState, std::move(value));
        if (key == "thresholds") return thresholds(value);
        // Ranges end at the 32-bit signed maximum and are symmetric, so the minimum itself is
        // refused.
        constexpr std::int64_t kInt = 2147483647;
        if (key == "session") return num(value, 0, kInt, s.session);
        if (key == "minutes") return num(value, -kInt, kInt, s.minutes);
        if (key == "restriction") return num(value, -kInt, kInt, s.restrictionWord);
        if (key == "himark") return num(value, -kInt, kInt, s.marks.hiMark);
        if (key == "position") return num(value, 0, kMaxQuestions, r.position);
        if (key == "answered") return num(value, 0, kMaxQuestions, r.answered);
        if (key == "later") return num(value, 0, 255, r.laterAllowance);
        if (key == "font") return num(value, kMinFontScale, kMaxFontScale, r.fontScale);
        if (key == "leaves") return num(value, 0, kInt, r.leaveCount);
        if (key == "extra") return num(value, 0, kInt, r.extraMinutes);
        if (key == "resumed") return num(value, 0, kInt, r.resumeCount);
        // Time fields are bounded by 2^40, and saved and sequence by 2^50.
        constexpr std::int64_t kSeconds = std::int64_t{1} << 40;
        if (key == "elapsed") return num64(value, 0, kSeconds, r.elapsed);
        if (key == "limit") return num64(value, 0, kSeconds, r.limit);
        if (key == "away") return num64(value, 0, kSeconds, r.awaySeconds);
        if (key == "saved") return num64(value, 0, std::int64_t{1} << 50, j.savedAt);
        if (key == "sequence") return num64(value, 0, std::int64_t{1} << 50, j.sequence);
        // A key of a later station is passed over.
        return true;
    }

private:
    bool push(std::vector<std::string>& to, std::string value) {
        // One count for all four lists: the body is refused at the line past kMaxLines.
        if (++m_lines > kMaxLines) return false;
        to.push_back(std::move(value));
        return true;
    }
    static bool text(std::string& to, std::string value) {
        to = std::move(value);
        return true;
    }
    template <class T>
    static bool num(std::string_view text, std::int64_t low, std::int64_t high, T& to) {
        auto v = number(text, low, high);
        if (!v) return false;
        // The value is checked against the range before it is narrowed to the field's type.
        to = static_cast<T>(*v);
        return true;
    }
    static bool num64(std::string_view text, std::int64_t low, std::int64_t high,
                      std::int64_t& to) {
        // Fixes the template to the 64-bit fields.
        return num(text, low, high, to);
    }
    // Needs exactly one number per table entry, comma-separated. With a table of four, "2,3,4,5"
    // fills it, "2,3,4" is refused at the end, "2,3,4,5,6" on the fifth, and "1,,2" on the empty
    // number; one trailing comma is accepted.
    bool thresholds(std::string_view text) {
        auto& t = m_j.setup.marks.thresholds;
        std::size_t i = 0;
        while (!text.empty()) {
            const std::size_t comma = text.find(',');
            auto v = number(text.substr(0, comma), -2147483647, 2147483647);
            if (!v || i >= t.size()) return false;
            t[i++] = static_cast<int>(*v);
            text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        }
        return i == t.size();
    }

    Journal& m_j;
    std::size_t m_lines = 0;
};

// What the values must agree on for the run to be continued.
std::string checkConsistent(const Journal& j) {
    const RunSnapshot& r = j.run;
    const TestSetup& s = j.setup;
    // An empty result means the values agree.
    if (j.prefix.empty() || s.code.empty() || j.server.empty()) return "нет данных прогона";
    if (s.questions.empty()) return "нет вопросов";
    // Example: 3 answered and 7 in the queue need 10 questions, and then 5 result lines.
    if (r.answered + r.queue.size() != s.questions.size()) return "число вопросов не сходится";
    // An empty queue is allowed: every question was answered.
    if (!r.queue.empty() && r.position >= static_cast<int>(r.queue.size()))
        return "позиция вне очереди";
    if (r.resultLines.size() != static_cast<std::size_t>(r.answered) + 2)
        return "запись результатов не сходится с числом ответов";
    if (r.logLines.size() < 2) return "протокол ответов неполон";
    return {};
}

bool isAbsolute(std::string_view path) {
    // Only a leading slash counts; an empty path is not absolute.
    return !path.empty() && path.front() == '/';
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    while (!line.empty()) {
        // Two spaces in a row give an empty word, so such a header has more than four words and is
        // refused.
        const std::size_t space = line.find(' ');
        out.push_back(line.substr(0, space));
        line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    }
    return out;
}

std::string thresholdsText(const MarksThresholds& t) {
    std::string out;
    // The comma list that BodyReader::thresholds reads back.
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(t[i]);
    }
    return out;
}

}  // namespace

bool Journal::operator==(const Journal& o) const {
    const TestSetup& a = setup;
    const TestSetup& b = o.setup;
    // setup.key and setup.restriction are left out; decodeJournal rebuilds them from code and
    // restrictionWord.
    return server == o.server && prefix == o.prefix && run == o.run && savedAt == o.savedAt &&
           sequence == o.sequence && a.session == b.session && a.code == b.code &&
           a.title == b.title && a.minutes == b.minutes && a.surname == b.surname &&
           a.restrictionWord == b.restrictionWord && a.marks.hiMark == b.marks.hiMark &&
           a.marks.thresholds == b.marks.thresholds && a.questions == b.questions;
}

std::string encodeJournalSetup(std::string_view server, std::string_view prefix,
                               const TestSetup& s) {
    // Writes only the values fixed for the run; the key and restriction are not written, since
    // decoding rebuilds them.
    BodyWriter w;
    w.put("server", server);
    w.put("prefix", prefix);
    w.put("session", s.session);
    w.put("code", s.code);
    w.put("title", s.title);
    w.put("minutes", s.minutes);
    w.put("surname", s.surname);
    w.put("restriction", s.restrictionWord);
    w.put("himark", s.marks.hiMark);
    w.put("thresholds", thresholdsText(s.marks.thresholds));
    for (const auto& q : s.questions) w.put("q", q);
    return w.take();
}

std::string encodeJournalRun(std::int64_t savedAt, std::int64_t sequence, const RunSnapshot& r) {
    // The values that change as the run goes on, written for each save.
    BodyWriter w;
    w.put("saved", savedAt);
    w.put("sequence", sequence);
    w.put("position", r.position);
    w.put("answered", r.answered);
    w.put("later", r.laterAllowance);
    w.put("elapsed", r.elapsed);
    w.put("limit", r.limit);
    w.put("font", r.fontScale);
    w.put("leaves", r.leaveCount);
    w.put("away", r.awaySeconds);
    w.put("extra", r.extraMinutes);
    w.put("resumed", r.resumeCount);
    w.put("random", r.randomState);
    for (const auto& q : r.queue) w.put("queue", q);
    for (const auto& l : r.resultLines) w.put("res", l);
    for (const auto& l : r.logLines) w.put("log", l);
    return w.take();
}

std::string journalBytes(std::string_view setupPart, std::string_view runPart) {
    std::string body;
    body.reserve(setupPart.size() + runPart.size());
    body += setupPart;
    body += runPart;
    // Example header: the magic, the version, a body length of 120 and the body's MD5, separated
    // by single spaces; the checksum covers the body only.
    std::string out(kMagic);
    out += ' ' + std::to_string(kJournalVersion) + ' ' + std::to_string(body.size()) + ' ' +
           md5Text(body) + '\n';
    out += body;
    return out;
}

std::string encodeJournal(const Journal& j) {
    return journalBytes(encodeJournalSetup(j.server, j.prefix, j.setup),
                        encodeJournalRun(j.savedAt, j.sequence, j.run));
}

JournalRead decodeJournal(std::string_view bytes) {
    JournalRead out;
    // Stores the reason and returns the result without a journal.
    auto refuse = [&out](std::string why) {
        out.problem = std::move(why);
        return std::move(out);
    };
    // The size is checked before any parsing.
    if (bytes.size() > kMaxJournalBytes) return refuse("журнал слишком велик");
    const std::size_t eol = bytes.find('\n');
    if (eol == std::string_view::npos) return refuse("нет заголовка");
    const std::vector<std::string_view> head = words(bytes.substr(0, eol));
    if (head.size() != 4 || head[0] != kMagic) return refuse("не журнал станции");
    if (head[1] != std::to_string(kJournalVersion)) return refuse("неизвестная версия журнала");
    const std::string_view body = bytes.substr(eol + 1);
    const auto length = number(head[2], 0, static_cast<std::int64_t>(kMaxJournalBytes));
    if (!length || static_cast<std::size_t>(*length) != body.size())
        return refuse("журнал обрезан");
    // The checksum text must match exactly as md5Text writes it.
    if (md5Text(body) != head[3]) return refuse("контрольная сумма не совпадает");

    Journal j;
    BodyReader reader(j);
    std::string_view rest = body;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        // The last line must end with a newline; a body without one counts as cut short.
        if (end == std::string_view::npos) return refuse("журнал обрезан");
        // The line is unscrambled before its '=' is looked for.
        const std::string line = unscrambleLine(rest.substr(0, end));
        rest.remove_prefix(end + 1);
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) return refuse("испорчена строка журнала");
        auto value = unescape(std::string_view(line).substr(eq + 1));
        // The key ends at the first '=', so a value may itself contain '='.
        if (!value || !reader.line(std::string_view(line).substr(0, eq), std::move(*value)))
            return refuse("испорчено значение журнала");
    }
    // Checked after every line is read, since keys may come in any order.
    if (auto problem = checkConsistent(j); !problem.empty()) return refuse(problem);
    j.setup.key = keyFromSessionCode(j.setup.code);
    j.setup.restriction = Restriction::decode(j.setup.restrictionWord);
    out.journal = std::move(j);
    return out;
}

std::string journalServer(bool tcp, std::string_view folderOrAddress, int port) {
    // Example: "host" and 4000 over TCP give "tcp:host:4000"; offerToContinue compares this text,
    // so a journal is offered only to the same server.
    if (tcp) return "tcp:" + std::string(folderOrAddress) + ":" + std::to_string(port);
    return "dir:" + std::string(folderOrAddress);
}

std::string journalFileName(std::string_view prefix, int session, int slot) {
    std::string name;
    for (char c : prefix) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '@';
        // Example: prefix "st 1/a", session 42 and slot 0 give "st_1_a.42.0" plus the extension;
        // each byte outside the set, including each byte of a non-ASCII letter, becomes '_'.
        name += plain ? c : '_';
    }
    return name + "." + std::to_string(session) + "." + std::to_string(slot) +
           std::string(kJournalExtension);
}

bool writeJournalFile(const std::string& target, std::string_view bytes, bool flush) {
    // One generator per thread, so threads share no state here.
    static thread_local std::mt19937 rng{std::random_device{}()};
    const std::string path = diskPath(target);
    const std::string tmp =
        path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(rng());
    // O_EXCL never reuses an existing file, and the pid and random number keep concurrent writers
    // apart; the file is readable by its owner only.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes.data(), bytes.size());
    // The data reaches the disk before the rename, or a power cut could leave
    // the new name over an empty file.
    if (ok && flush && ::fdatasync(fd) != 0) ok = false;
    // A failed close counts as a failed write.
    if (::close(fd) != 0) ok = false;
    // The rename puts the complete file in place of the old one in one step.
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    // On failure the temporary file is removed and the old journal stays as it was.
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

JournalRead readJournalFile(const std::string& path) {
    ReadError why = ReadError::None;
    auto bytes = readFile(path, kMaxJournalBytes, &why);
    if (!bytes) {
        JournalRead out;
        // Only an oversized file gets its own reason; every other read failure reads as
        // unreadable.
        out.problem = why == ReadError::TooLarge ? "журнал слишком велик" : "журнал не читается";
        return out;
    }
    return decodeJournal(*bytes);
}

std::vector<JournalFile> listJournals(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<JournalFile> out;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list; subfolders such as the declined one are
    // skipped, since only regular files are kept.
    for (fs::directory_iterator it(diskPath(withSlash(folder)), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code ec2;
        if (!it->is_regular_file(ec2)) continue;
        const std::string name = it->path().filename().string();
        if (!endsWith(name, kJournalExtension)) continue;
        struct stat st {};
        if (::stat(it->path().c_str(), &st) != 0) continue;
        // The written time is the file's modification time, to the nanosecond.
        const auto written = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec) +
                             std::chrono::nanoseconds(st.st_mtim.tv_nsec);
        out.push_back({withSlash(folder) + textPath(name),
                       std::chrono::time_point_cast<std::chrono::system_clock::duration>(written)});
    }
    std::sort(out.begin(), out.end(),
              [](const JournalFile& a, const JournalFile& b) { return a.written > b.written; });
    return out;
}

void removeOldJournals(const std::string& folder, std::chrono::system_clock::time_point now) {
    for (const std::string& where :
         {folder, withSlash(folder) + std::string(kDeclinedJournalFolder)})
        for (const auto& file : listJournals(where))
            if (file.written < now - kJournalKeep) removeFile(file.path);
}

// Moves both slots of one run into the declined subfolder; a missing slot is skipped, and false
// means the subfolder could not be made or a move failed.
bool setJournalAside(const std::string& folder, std::string_view prefix, int session) {
    const std::string aside = withSlash(folder) + std::string(kDeclinedJournalFolder);
    if (!makeDirs(aside)) return false;
    bool ok = true;
    for (int slot = 0; slot < 2; ++slot) {
        const std::string name = journalFileName(prefix, session, slot);
        const std::string from = withSlash(folder) + name;
        if (!fileExists(from)) continue;
        // The written time stays the file's own, so the week counts from the
        // last save, not from the pupil's answer.
        if (!renameFile(from, aside + name)) ok = false;
    }
    return ok;
}

std::string stationJournalFolder() {
    const platform::ProcessPaths p = platform::currentProcessPaths();
    const bool installed = !p.installedShare.empty();
    // Next to the program when it runs uninstalled from a writable folder; otherwise under
    // XDG_DATA_HOME when it is absolute, then under ~/.local/share; empty when none applies.
    if (!p.exeDir.empty() && !installed && platform::isWritableDir(p.exeDir))
        return withSlash(p.exeDir) + std::string(kJournalFolder);
    if (isAbsolute(p.xdgDataHome))
        return withSlash(p.xdgDataHome) + "quizora/" + std::string(kJournalFolder);
    if (isAbsolute(p.home))
        return withSlash(p.home) + ".local/share/quizora/" + std::string(kJournalFolder);
    return {};
}

}  // namespace quizora::cln
