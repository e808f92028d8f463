#pragma once
// Names of the files of a run in the exchange folder. Every name ends in
// "." + the session number N, so runs of several server copies share one
// folder without clashing.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quizora {

inline constexpr std::string_view kProtocolVersion = "1.4";

inline constexpr std::string_view kRegistrationKind = ".cli.";
inline constexpr std::string_view kResultKind = ".res.";
inline constexpr std::string_view kLogKind = ".log.";
// The station info record (window leaving, extra time, continuing); servers
// that list only the two record kinds never see it.
inline constexpr std::string_view kInfoKind = ".inf.";

// Largest station record (registration, result record, answer log, as the
// file holds it) that the server takes or reads. An answer log of a
// thousand questions with long texts and five answers each stays under
// 4 MiB; anything far beyond is no pupil's work, and reading it would stall
// every poll.
inline constexpr std::size_t kMaxRecordBytes = 8u * 1024u * 1024u;

std::string announcementName(int session);  // "srvready." N
std::string packageName(int session);       // "test." N
std::string extraTimeName(int session);     // "extra." N
std::string stationFileName(std::string_view prefix, std::string_view kind, int session);

// The name holds kind + N either at its end or followed by "." and more
// (a final record): «W@1.res.3» and «W@1.res.3.0123», never «W@1.res.33».
bool isRunFileOfKind(std::string_view name, std::string_view kind, int session);

// Exactly «*» + kind + N, with nothing after N.
bool isInterimOfKind(std::string_view name, std::string_view kind, int session);

// A media copy of run N: «*.bmp.N», «*.gif.N», «*.jpg.N», «*.rtf.N»,
// «*.wav.N», each also with "." and more after N; extensions in any case.
bool isMediaCopy(std::string_view name, int session);

// For a final record name (prefix + kind + N + "." + suffix) the interim
// name of the same kind (prefix + kind + N); nothing for other names.
std::optional<std::string> interimNameOf(std::string_view name);

}  // namespace quizora
