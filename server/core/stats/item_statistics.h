#pragma once
// Item statistics of a run: how hard each question is, how well it tells
// strong pupils from weak ones, how its options are chosen, how reliable the
// run is as a whole, and an alarm for questions that look miskeyed. Pure
// arithmetic over a pupils × questions matrix of points; figures that
// cannot be computed (too few pupils, no spread) are left empty.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quizora::srv {

// An option of a choice question (kinds 0 and 1), as the logs name it.
struct StatsOption {
    std::string text;
    bool right = false;
};

// What the statistics know of a question besides the points.
struct StatsQuestion {
    int kind = -1;  // 0 and 1 have options; anything else has none
    std::vector<StatsOption> options;
};

// Options a pupil may tick are kept as bits.
inline constexpr int kMaxStatsOptions = 32;

// Points of every pupil on every question: row p, column q at p * questions + q.
struct ItemMatrix {
    static constexpr std::int16_t kNotSeen = -1;

    int pupils = 0;
    std::vector<StatsQuestion> questions;
    std::vector<std::int16_t> points;  // 0..100, or kNotSeen
    std::vector<std::uint32_t> ticks;  // bit i: option i ticked

    // Sizes the matrix for `pupilCount` pupils, nothing seen.
    void reset(int pupilCount, std::vector<StatsQuestion> qs);
    int questionCount() const { return static_cast<int>(questions.size()); }
    std::size_t at(int pupil, int question) const {
        return static_cast<std::size_t>(pupil) * questions.size() +
               static_cast<std::size_t>(question);
    }
};

struct OptionStats {
    std::string text;
    bool right = false;
    int chosen = 0;        // pupils who saw the question and ticked it
    int chosenTop = 0;     // of them, in the top group
    int chosenBottom = 0;  // in the bottom group
};

struct QuestionStats {
    int seen = 0;                          // pupils whose log holds the question
    int group = 0;                         // pupils in each of the top and bottom groups
    std::optional<double> facility;        // mean points / 100
    std::optional<double> deviation;       // standard deviation of points / 100
    std::optional<double> discrimination;  // facility of top group − bottom group
    std::optional<double> pointBiserial;   // points against the total of the others
    int kind = -1;
    std::vector<OptionStats> options;
    std::vector<std::string> alarms;  // why the question looks miskeyed
    bool flagged() const { return !alarms.empty(); }
};

struct RunStats {
    int pupils = 0;                   // pupils with at least one counted answer
    std::optional<double> mean;       // of the pupils' point sums
    std::optional<double> deviation;  // of the pupils' point sums
    // Over the pupils who saw every question anybody saw.
    int reliabilityPupils = 0;
    int reliabilityItems = 0;
    bool kr20 = false;  // every point of those is 0 or 100: KR-20, else Cronbach's alpha
    std::optional<double> reliability;
    std::optional<double> standardError;  // SEM, in points of the sum
};

struct ItemStatistics {
    std::vector<QuestionStats> questions;
    RunStats run;
    // Questions flagged, in run order.
    std::vector<int> flagged() const;
};

// A question must be seen by this many pupils before it can raise an alarm:
// with fewer, one slip of one pupil turns the groups around.
inline constexpr int kMinAlarmPupils = 5;

ItemStatistics computeItemStatistics(const ItemMatrix& matrix);

}  // namespace quizora::srv
