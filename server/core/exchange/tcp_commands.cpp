#include "exchange/tcp_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "active_tests.h"
#include "cp1251.h"
#include "disk_path.h"
#include "exchange/record_gate.h"
#include "file_util.h"
#include "station_info.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// A request is logged as text: up to its first zero byte, and never more
// than this (a record is a few kilobytes; a forged one may be 64 MiB).
constexpr std::size_t kMaxLoggedRequest = 64 * 1024;

constexpr std::size_t kMaxSessionDigits = 9;
constexpr std::size_t kMaxPrefixDigits = 10;
constexpr std::size_t kMaxSuffixDigits = 20;

bool isControl(char c) {
    auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}

// Consumes 1..maxDigits digits from the front of s.
bool takeDigits(std::string_view& s, std::size_t maxDigits, std::string_view* digits = nullptr) {
    std::size_t n = 0;
    while (n < s.size() && isDigit(s[n])) ++n;
    if (n == 0 || n > maxDigits) return false;
    if (digits) *digits = s.substr(0, n);
    s.remove_prefix(n);
    return true;
}

bool takePrefix(std::string_view& s, std::string_view p) {
    if (!startsWith(s, p)) return false;
    s.remove_prefix(p.size());
    return true;
}

// A session number as file names write it: decimal, no leading zeros.
std::optional<int> sessionOf(std::string_view s) {
    if (s.empty() || s.size() > kMaxSessionDigits) return std::nullopt;
    if (s.size() > 1 && s[0] == '0') return std::nullopt;
    int n = 0;
    for (char c : s) {
        if (!isDigit(c)) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

bool isRunning(std::string_view digits, const std::set<int>& running) {
    auto n = sessionOf(digits);
    return n && running.count(*n) > 0;
}

// Replaces the file through a temporary one in the same folder, so that the
// session window's poll sees the old record or the new one, never half of
// one. The temporary name matches none of the run's file patterns. No fsync:
// a station rewrites its record after every answer and the digest check
// rejects a damaged one, while an fsync would hold a listener thread for as
// long as the disk takes.
bool replaceFile(const std::string& dir, const std::string& name, std::string_view data) {
    static std::atomic<unsigned> counter{0};
    std::string tmp = diskPath(dir) + "~fput" + std::to_string(::getpid()) + "_" +
                      std::to_string(counter.fetch_add(1)) + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Blocks taken now rather than at write-back: replacing a file whose
    // blocks are still to be allocated makes some file systems (ext4) write
    // it out within the rename, holding the folder meanwhile. Where this is
    // not supported nothing changes.
    if (!data.empty()) (void)::fallocate(fd, 0, 0, static_cast<off_t>(data.size()));
    bool ok = writeAll(fd, data.data(), data.size());
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(tmp.c_str(), diskPath(dir + name).c_str()) != 0) ok = false;
    if (!ok) std::remove(tmp.c_str());
    return ok;
}

}  // namespace

StationRecordName parseStationRecord(std::string_view name) {
    const std::size_t at = name.rfind('@');
    if (at == std::string_view::npos || at == 0) return {};
    std::string_view computer = name.substr(0, at);
    for (char c : computer)
        if (c == '/' || c == '\\' || c == ':' || isControl(c)) return {};
    std::string_view rest = name.substr(at + 1);
    if (!takeDigits(rest, kMaxPrefixDigits)) return {};
    StationRecordName r;
    r.prefix = name.substr(0, name.size() - rest.size());
    if (takePrefix(rest, ".cli."))
        r.kind = StationRecord::Registration;
    else if (takePrefix(rest, ".res."))
        r.kind = StationRecord::Result;
    else if (takePrefix(rest, ".log."))
        r.kind = StationRecord::Log;
    else if (takePrefix(rest, kInfoKind))
        r.kind = StationRecord::Info;
    else
        return {};
    std::string_view session;
    if (!takeDigits(rest, kMaxSessionDigits, &session)) return {};
    auto number = sessionOf(session);
    if (!number) return {};
    r.session = *number;
    if (rest.empty()) return r;
    // The info record has one name for the whole run.
    if (r.kind == StationRecord::Info) return {};
    // The final suffix.
    if (!takePrefix(rest, ".") || !takeDigits(rest, kMaxSuffixDigits) || !rest.empty()) return {};
    r.final = true;
    return r;
}

namespace {

CommandReply reply(std::string body) {
    CommandReply r;
    r.send = true;
    r.logged = body;
    r.body = std::move(body);
    return r;
}

CommandReply listReply(const CommandContext& context) {
    std::string table = context.activeTests ? context.activeTests() : std::string();
    std::string_view trimmed = trimView(table);
    if (trimmed.empty()) return reply("~");
    if (trimmed.size() == table.size()) return reply(std::move(table));
    return reply(std::string(trimmed));
}

CommandReply fileToSend(const std::string& path);

CommandReply fileGet(const std::string& name, const CommandContext& context) {
    if (!isPlainFileName(name)) return reply("NOFL");
    std::string table = context.activeTests ? context.activeTests() : std::string();
    if (!isServedRunFile(name, runningSessions(table))) return reply("NOFL");
    const std::string path = context.exchangeDir + name;
    if (!fileExists(path)) return reply("NOFL");
    if (context.sendFromFile && OpenedFile::count() < kMaxOpenedFiles) return fileToSend(path);
    CommandReply r;
    r.send = true;
    // The file is read straight after the reply code, into the reply.
    r.body = "FILE";
    switch (context.reader(path, r.body)) {
        case net::FileOpen::Ok:
            // The sent file is logged this way.
            r.logged = "FPUT" + path;
            return r;
        case net::FileOpen::CannotOpen:
            r = fileOpenFailed();
            r.openPending = true;
            return r;
        case net::FileOpen::TooLarge:
            break;
    }
    return fileOpenFailed();
}

// Opens the file to be sent from its descriptor; its checksum is summed
// through a small buffer, so that a large file costs no buffer of its size.
CommandReply fileToSend(const std::string& path) {
    CommandReply r = fileOpenFailed();
    int fd = ::open(diskPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.openPending = true;
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        r.openPending = true;
        return r;
    }
    if (static_cast<unsigned long long>(st.st_size) > net::kMaxFileToSend) {
        ::close(fd);
        return r;
    }
    thread_local std::string scratch(64 * 1024, '\0');
    const auto size = static_cast<std::size_t>(st.st_size);
    std::size_t got = 0;
    std::int32_t sum = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, scratch.data(), std::min(scratch.size(), size - got),
                                  static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            r.openPending = true;
            return r;
        }
        // A file cut short meanwhile is sent as far as it goes.
        if (n == 0) break;
        sum = net::checksumAdd(sum, std::string_view(scratch.data(), static_cast<std::size_t>(n)));
        got += static_cast<std::size_t>(n);
    }
    r = reply("FILE");
    r.file = std::make_shared<OpenedFile>(fd, got, sum);
    r.logged = "FPUT" + path;
    return r;
}

CommandReply filePut(std::string_view request, const CommandContext& context) {
    const std::string name = net::argumentOf(request);
    if (!isPlainFileName(name)) return reply("FERR");
    const StationRecord kind = stationRecordKind(name);
    if (kind == StationRecord::None) return reply("FERR");
    const std::size_t dataStart = 5 + name.size();
    std::string_view data = dataStart < request.size() ? request.substr(dataStart) : "";
    const std::size_t cap = kind == StationRecord::Info ? kMaxInfoBytes : kMaxRecordBytes;
    if (data.size() > cap) return reply("FERR");
    if (context.gate) {
        const std::string table = context.activeTests ? context.activeTests() : std::string();
        if (!context.gate->admitPut(context.exchangeDir, name, data, context.peerAddress, table))
            return reply("FERR");
    }
    return reply(replaceFile(context.exchangeDir, name, data) ? "FPUT" : "FERR");
}

CommandReply fileDelete(const std::string& name, const CommandContext& context) {
    // Stations delete only their interim records before the final ones;
    // final records and registrations are the run's results.
    if (!isPlainFileName(name) || !isInterimRecord(name)) return reply("NOFL");
    const std::string path = context.exchangeDir + name;
    if (!fileExists(path)) return reply("NOFL");
    if (context.gate && !context.gate->admitDelete(name, context.peerAddress)) return reply("FERR");
    return reply(removeFile(path) ? "FDEL" : "FERR");
}

}  // namespace

namespace {
std::atomic<std::size_t> g_openedFiles{0};
}  // namespace

OpenedFile::OpenedFile(int descriptor, std::size_t bytes, std::int32_t sum)
    : fd(descriptor), size(bytes), checksum(sum) {
    ++g_openedFiles;
}

OpenedFile::~OpenedFile() {
    if (fd >= 0) ::close(fd);
    --g_openedFiles;
}

std::size_t OpenedFile::count() {
    return g_openedFiles.load();
}

bool isPlainFileName(std::string_view name) {
    if (name.empty()) return false;
    if (name.find_first_of("/\\:") != std::string_view::npos) return false;
    if (name.find("..") != std::string_view::npos) return false;
    for (char c : name)
        if (isControl(c)) return false;
    return true;
}

StationRecord stationRecordKind(std::string_view name) {
    return parseStationRecord(name).kind;
}

bool isInterimRecord(std::string_view name) {
    const StationRecordName r = parseStationRecord(name);
    return (r.kind == StationRecord::Result || r.kind == StationRecord::Log) && !r.final;
}

bool isServedRunFile(std::string_view name, const std::set<int>& running) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string_view digits = name.substr(dot + 1);
    if (!isRunning(digits, running)) return false;
    std::string_view stem = name.substr(0, dot);
    if (stem == "srvready" || stem == "test" || stem == "extra") return true;
    if (stem.size() < 4) return false;
    const std::string ext = cp1251Lower(stem.substr(stem.size() - 4));
    return ext == ".bmp" || ext == ".gif" || ext == ".jpg" || ext == ".rtf" || ext == ".wav";
}

std::set<int> runningSessions(std::string_view activeTests) {
    std::set<int> sessions;
    for (const auto& entry : parseActiveTests(activeTests)) sessions.insert(entry.session);
    return sessions;
}

CommandReply fileOpenFailed() {
    return reply("FERR");
}

std::size_t maxRequestBody(std::string_view command) {
    return command == "FPUT" ? kMaxPutRequest : kMaxNameRequest;
}

CommandReply runCommand(std::string_view request, const CommandContext& context) {
    const std::string command = net::commandOf(request);
    if (command == "PING") return reply("ACCP");
    if (command == "LIST") return listReply(context);
    if (command == "FGET") return fileGet(net::argumentOf(request), context);
    if (command == "FPUT") return filePut(request, context);
    if (command == "FDEL") return fileDelete(net::argumentOf(request), context);
    return {};
}

CommandReply serveCommand(std::string_view request, const CommandContext& context, Pacer& pacer) {
    CommandReply r = runCommand(request, context);
    if (!r.openPending) return r;
    const Millis start = pacer.now();
    while (r.openPending) {
        if (pacer.closing()) return {};
        if (pacer.now() - start >= net::kFileOpenWait) return fileOpenFailed();
        pacer.pause(net::kFileOpenStep);
        if (pacer.closing()) return {};
        r = runCommand(request, context);
    }
    return r;
}

std::string requestLogLine(std::string_view peer, std::string_view request) {
    std::string_view text = request.substr(0, request.find('\0'));
    if (text.size() > kMaxLoggedRequest) text = text.substr(0, kMaxLoggedRequest);
    std::string line;
    line.reserve(2 + peer.size() + text.size());
    line += '*';
    line += peer;
    line += '>';
    line += text;
    return line;
}

std::string replyLogLine(std::string_view peer, std::string_view logged) {
    std::string line = ">>";
    line += logged;
    line += ">>";
    line += peer;
    return line;
}

}  // namespace quizora::srv
