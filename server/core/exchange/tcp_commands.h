#pragma once
// What the server answers to one TCP request, apart from the sockets: the
// same files the session window sees in the exchange folder, read and written
// on behalf of the stations.
//
// Names are checked before any file is touched, so that a station can reach
// only what the exchange needs: it writes its own records, deletes its own
// interim records and reads the announcement, the package and the media
// copies of a running test. It can neither replace the package nor read
// another pupil's records nor leave the folder.
//
// Every request has a size limit by its command, so that a forged length
// costs the server nothing: names fit into kMaxNameRequest, a record into
// kMaxRecordBytes after its name.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "exchange_names.h"
#include "net/block_sock.h"
#include "pacer.h"

namespace quizora::srv {

class RecordGate;

// Largest body of "PING", "LIST", "FGET", "FDEL" and of anything else: a
// command and a file name.
inline constexpr std::size_t kMaxNameRequest = 512;
// Largest body of "FPUT": the command, the name, "|" and one record.
inline constexpr std::size_t kMaxPutRequest = kMaxNameRequest + kMaxRecordBytes;
// Largest body of any request.
inline constexpr std::size_t kMaxRequest = kMaxPutRequest;

// The size limit of a request that begins with `command` (its first four
// bytes).
std::size_t maxRequestBody(std::string_view command);

struct CommandContext {
    // The exchange folder, with its trailing separator.
    std::string exchangeDir;
    // The running-test table text; asked only by the commands that need it.
    std::function<std::string()> activeTests;
    // Reads a file for "FGET"; a test seam.
    net::FileReader reader = net::readFileToSend;
    // "FGET" leaves the file open for the caller to send after the reply
    // code, instead of reading it into the reply (the reader is not asked).
    bool sendFromFile = false;
    // Checks "FPUT" and "FDEL" against the run and the sender; none: the
    // names alone decide.
    RecordGate* gate = nullptr;
    // The sender's address, without its port.
    std::string peerAddress = {};
};

// Files held open for sending at once at most: a share of the descriptors
// the listener keeps free, so that stations that read slowly cannot take a
// descriptor per connection twice. Beyond it, a file is read into the reply.
inline constexpr std::size_t kMaxOpenedFiles = 64;

// A file to send after the reply body, from its own descriptor (closed with
// the last copy of the reply).
struct OpenedFile {
    OpenedFile(int descriptor, std::size_t bytes, std::int32_t sum);
    ~OpenedFile();
    // How many are open now.
    static std::size_t count();
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    int fd;
    std::size_t size;
    std::int32_t checksum;  // of the file's bytes
};

struct CommandReply {
    // False: the connection ends without a reply.
    bool send = false;
    std::string body;
    // Sent after the body, as its end, when there is one.
    std::shared_ptr<OpenedFile> file;
    // The reply as the exchange log shows it.
    std::string logged;
    // "FGET" of a file that exists but cannot be opened yet: ask again after
    // net::kFileOpenStep, for up to net::kFileOpenWait; then send "FERR".
    bool openPending = false;
};

// One attempt at the request.
CommandReply runCommand(std::string_view request, const CommandContext& context);

// The request with "FGET"'s waits for a locked file, paced by `pacer`.
CommandReply serveCommand(std::string_view request, const CommandContext& context, Pacer& pacer);

// The reply when a pending "FGET" gives up.
CommandReply fileOpenFailed();

// The session numbers of the running-test table.
std::set<int> runningSessions(std::string_view activeTests);

// A name without a folder part: not empty, no "/", "\\", ":", ".." or
// control bytes.
bool isPlainFileName(std::string_view name);

enum class StationRecord { None, Registration, Result, Log, Info };
struct StationRecordName {
    StationRecord kind = StationRecord::None;
    std::string_view prefix;  // computer name + "@" + digits
    int session = 0;
    bool final = false;  // the name carries a final suffix
};
// A station record's name taken apart; kind None for any other name.
StationRecordName parseStationRecord(std::string_view name);
// The kind of a station's record name: prefix (computer name + "@" +
// digits) + ".cli." / ".res." / ".log." + N, optionally + "." + digits;
// or the info record, prefix + ".inf." + N and nothing after it.
StationRecord stationRecordKind(std::string_view name);
// A result record or answer log without the final suffix: the only names a
// station may delete, just before it writes the final record.
bool isInterimRecord(std::string_view name);

// The server's own files of a running test: "srvready." N, "test." N,
// "extra." N and the media copies "*.bmp." N, "*.gif." N, "*.jpg." N,
// "*.rtf." N, "*.wav." N.
bool isServedRunFile(std::string_view name, const std::set<int>& running);

// Log line of a request: "*" + peer + ">" + the body as text.
std::string requestLogLine(std::string_view peer, std::string_view request);
// Log line of a reply: ">>" + reply + ">>" + peer.
std::string replyLogLine(std::string_view peer, std::string_view logged);

}  // namespace quizora::srv
