#pragma once
// Searching the results archive by participant, test and date range, and
// the order in which the hits are listed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quizora::srv {

// One matching participant line.
struct TItemData {
    std::string date = "??.??.????";  // storing date of the run
    std::string time = "??:??:??";    // storing time of the run
    std::string title = "???";        // the run's title as stored, "@" + stamp + " " included
    std::string participantTime;      // «(12:34)», or empty
    int score = -1;
    std::string detail;  // a bracketed part before "%" in old lines
    int mark = -1;
    std::string stamp;  // start stamp of a run with a web-page report
    int index = 0;      // position of the line within its run, from 1

    bool operator==(const TItemData&) const = default;
};

// A hit as the list holds it: the participant's name and the data.
struct ArchiveHit {
    std::string name;
    TItemData data;

    bool operator==(const ArchiveHit&) const = default;
};

struct ArchiveQuery {
    std::string name;  // the "Фамилия" field as typed
    bool strict = false;
    std::string test;  // chosen test; empty for "(любой)"
    // Storing dates (yyyymmdd) chosen in "от" and "до"; nothing leaves that
    // end open (no dates in the file).
    std::optional<int> from;
    std::optional<int> to;

    // A search needs a name or a test.
    bool usable() const;
};

// The parts of a participant line, letter case as in the file.
struct ParticipantParts {
    std::string name;
    std::string participantTime;
    int score = -1;
    std::string detail;
    int mark = -1;
};
ParticipantParts splitParticipantLine(std::string_view line);

// Walks an archive's non-empty lines (ArchiveFile::lines()) and lists every
// participant line that matches, in file order.
std::vector<ArchiveHit> searchArchive(const std::vector<std::string_view>& lines,
                                      const ArchiveQuery& query);

enum ArchiveSortKey : int {
    kArchiveByDate = 0,
    kArchiveByName = 1,
    kArchiveByTest = 2,
    kArchiveByResult = 3,
    kArchiveByMark = 4,  // by score too
};

// Stable in both directions: hits that compare equal keep their order.
// Dates that cannot be read sort before all others. Names and titles go
// alphabetically without regard to case, "ё" after "е".
void sortHits(std::vector<ArchiveHit>& hits, int key, bool descending);
// The same for a list kept as positions into `hits` (which stay where they
// are): `current` reordered, ties keeping their place in it.
std::vector<std::size_t> sortedOrder(const std::vector<ArchiveHit>& hits,
                                     const std::vector<std::size_t>& current, int key,
                                     bool descending);

// "Найдено 12 записей.", "Найдена 21 запись.", "Найдено 3 записи.".
std::string foundLabel(std::size_t count);

}  // namespace quizora::srv
