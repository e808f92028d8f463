#pragma once
// One pupil's result as the server derives it from a station's result
// record: status, score, right count and mark. Also the name rules shared by
// result records and answer logs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marks_scale.h"

namespace quizora::srv {

// How a station's test stands, read from the final suffix of its record.
enum ResultStatus : int {
    kStatusWorking = 0,   // interim record
    kStatusFinished = 1,  // final, every question answered
    kStatusTimeUp = -1,   // final, some questions left
    kStatusStopped = -2,  // final, the pupil gave up
};

struct TResultData {
    std::string computer;  // station prefix, «WORK1@45120377»
    std::string matchKey;  // the name without its kind: «WORK1@45120377.3.0123»
    std::string time;      // "mm:ss" as the station wrote it
    int score = 0;         // 0..100
    std::int64_t rightCount = 0;
    int mark = 0;
    std::int32_t finalNumber = -1;  // number of the final suffix, -1 without one
    int status = kStatusWorking;

    bool operator==(const TResultData&) const = default;
};

// An entry of the result list: the participant's name with its result.
struct ResultEntry {
    std::string name;
    TResultData data;

    bool operator==(const ResultEntry&) const = default;
};

// A station file name split around its kind and session number:
// «WORK1@45120377» + ".res" + «.3» + «.0123».
struct StationNameParts {
    std::string_view prefix;     // before the kind
    std::string_view afterKind;  // "." + N and any final suffix
    bool hasFinalSuffix = false;
    std::string_view finalSuffix;  // the text after N + "."
};

// `kind` is kResultKind or kLogKind. The kind + N that ends the name or is
// followed by "." is taken from the right, so a station prefix that itself
// holds ".res." cannot shift it. Nothing for a name of another run or kind.
std::optional<StationNameParts> splitStationName(std::string_view name, std::string_view kind,
                                                 int session);

// The name without its kind: how a result row and the pupil's answer log
// find each other («WORK1@45120377.3.0123»).
std::string matchKeyOf(const StationNameParts& parts);

// points / 100, rounded to the nearest integer, halves to the even one.
std::int64_t rightCountOf(std::int64_t pointSum);

// Builds a result from a record's name and lines. Nothing when the name is
// not a result record of the run or the record has no name or time line.
std::optional<ResultEntry> resultFromRecord(std::string_view fileName,
                                            const std::vector<std::string>& lines, int session,
                                            int questionCount, const MarksScale& scale);

// What a result record's lines say before the run's question count and
// marks scale are applied; kept between polls for records that have not
// changed.
struct RecordSummary {
    std::string name;  // line 0
    std::string time;  // line 1
    std::int64_t pointSum = 0;
    std::int64_t pointLines = 0;

    bool operator==(const RecordSummary&) const = default;
};

// Nothing for a record without a name or time line.
std::optional<RecordSummary> summarizeRecord(const std::vector<std::string_view>& lines);
std::optional<RecordSummary> summarizeRecord(const std::vector<std::string>& lines);
// The same over a deciphered text, split as cipherLines splits it.
std::optional<RecordSummary> summarizeRecordText(std::string_view text);
// resultFromRecord of a record with this summary.
std::optional<ResultEntry> resultFromSummary(std::string_view fileName,
                                             const RecordSummary& summary, int session,
                                             int questionCount, const MarksScale& scale);

// The file name of the answer log that belongs to a result.
std::string answerLogName(const TResultData& data);

// "выполняет тест", "тест завершен", "закончилось время", "прекратил тест".
std::string_view statusHint(int status);

// Compares texts alphabetically without regard to case, in the order of
// the Russian locale: punctuation, digits, Latin letters, then Cyrillic
// ones with "ё" right after "е". Negative, 0 or positive.
int compareNoCase(std::string_view a, std::string_view b);

}  // namespace quizora::srv
