#pragma once
// What a classroom run's logs and database say: each simulated pupil's
// score as the station reported it, and as the results database holds it.

#include <map>
#include <regex>
#include <string>
#include <vector>

namespace quizora::testing {

// "Ученик 7 [...]: ..., результат станции 85, ..." → 7 → 85.
inline std::map<int, int> simulatorScores(const std::string& log) {
    std::map<int, int> scores;
    std::regex line(R"(Ученик (\d+) \[[^\]]*\]: [^\n]*результат станции (\d+))");
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
        scores[std::stoi((*it)[1])] = std::stoi((*it)[2]);
    return scores;
}

// Every participant line of the database (UTF-8): "Ученик 7     85% (...)"
// → 7 → every score stored for the pupil.
inline std::map<int, std::vector<int>> storedScores(const std::string& db) {
    std::map<int, std::vector<int>> scores;
    std::regex line(R"(Ученик (\d+) +(\d+)% \()");
    for (std::sregex_iterator it(db.begin(), db.end(), line), end; it != end; ++it)
        scores[std::stoi((*it)[1])].push_back(std::stoi((*it)[2]));
    return scores;
}

// The same, the last score of each pupil.
inline std::map<int, int> databaseScores(const std::string& db) {
    std::map<int, int> scores;
    for (const auto& [pupil, all] : storedScores(db)) scores[pupil] = all.back();
    return scores;
}

}  // namespace quizora::testing
