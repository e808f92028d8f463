#pragma once
// A small results database as the server writes it: runs appended after two
// empty lines each, made by the real results report, plus one old-style run.

#include <string>
#include <string_view>
#include <vector>

#include "cp1251.h"
#include "session/results_report.h"
#include "text_util.h"

namespace quizora::testing {

inline std::string cp(std::string_view v) {
    return std::string(v);
}

struct ArchiveRow {
    std::string_view name;
    std::string_view result;
    std::string_view mark;
};

// One run's report as the database stores it, with the two empty lines.
inline std::string storedRun(std::string_view title, std::string_view stamp, std::string_view now,
                             const std::vector<ArchiveRow>& rows) {
    srv::ResultsReportInput in;
    in.runTitle = std::string(title);
    in.fullArchive = !stamp.empty();
    in.startStamp = std::string(stamp);
    in.now = std::string(now);
    for (const auto& r : rows) in.rows.push_back({cp(r.name), cp(r.result), cp(r.mark)});
    return "\r\n\r\n" + joinLinesCrLf(srv::buildResultsReport(in));
}

// An old file's run: the date right after the dashes, no marks line, a
// bracketed part before "%", a line without "%".
inline std::string oldRun() {
    return cp(
        "Физика (phys)\r\n"
        "-------------\r\n"
        "1.05.2008 08:30:00\r\n"
        "\r\n"
        "Смирнов 70 (7/10)% - 4\r\n"
        "Старый формат 5\r\n"_cp);
}

inline const std::string kStamp = "2008-05-12_10-15-00";

// Физика (1.05), Алгебра (12.05), Алгебра with a web page (13.05),
// Геометрия (14.05).
inline std::string sampleDatabase() {
    return oldRun() +
           storedRun("Алгебра (alg)"_cp, "", "12.05.2008   10:20:00",
                     {{"Иванов Пётр"_cp, "75 (15 из 20)"_cp, "4:12:34"},
                      {"Петров-Иванов"_cp, "100 (20 из 20)"_cp, "5:09:10"},
                      {"Сидоров"_cp, "40 (8 из 20)"_cp, "2:15:00"}}) +
           storedRun("Алгебра (alg)"_cp, kStamp, "13.05.2008   11:00:00",
                     {{"Иван Кузнецов"_cp, "90 (18 из 20)"_cp, "5:10:00"},
                      {"Ли"_cp, "55 (11 из 20)"_cp, "3:20:05"}}) +
           storedRun("Геометрия (geo)"_cp, "", "14.05.2008   09:00:00",
                     {{"Иванова Анна"_cp, "80 (8 из 10)"_cp, "4:07:45"}});
}

}  // namespace quizora::testing
