// quiztool stats: the item statistics of a run, with its miskey alarms,
// from a results folder (the exchange folder of a run, or a copy of it).

#include <iostream>
#include <string>
#include <vector>

#include "cp1251.h"
#include "file_util.h"
#include "stats/folder_statistics.h"
#include "stats/stats_text.h"
#include "text_util.h"

using namespace quizora;
using namespace quizora::srv;

// Chooses a session, then prints its report. With no session argument, the folder must hold logs
// of exactly one session: none gives exit 1, and several give exit 2 with the numbers found
// listed.
int statsCommand(const std::vector<std::string>& args) {
    constexpr int kOk = 0;
    constexpr int kBadInput = 1;
    constexpr int kUsage = 2;
    if (args.empty() || args.size() > 2) {
        std::cerr << "Использование: quiztool stats ПАПКА_РЕЗУЛЬТАТОВ [НОМЕР_СЕССИИ]\n";
        return kUsage;
    }
    if (!dirExists(args[0])) {
        std::cerr << "Каталог не найден: " << cp1251ToUtf8(args[0]) << "\n";
        return kBadInput;
    }
    const std::vector<int> sessions = logSessions(args[0]);
    int session = -1;
    if (args.size() == 2) {
        // Text that strToIntDef can't read gives -1, so non-numeric and negative arguments get the
        // same message.
        session = strToIntDef(args[1], -1);
        if (session < 0) {
            std::cerr << "Номер сессии должен быть неотрицательным числом: " << args[1] << "\n";
            return kUsage;
        }
    } else if (sessions.size() == 1) {
        session = sessions[0];
    } else if (sessions.empty()) {
        std::cerr << "В каталоге нет протоколов ответов учеников (*.log.N).\n";
        return kBadInput;
    } else {
        std::cerr << "В каталоге протоколы нескольких сессий; укажите номер:";
        for (int n : sessions) std::cerr << " " << n;
        std::cerr << "\n";
        return kUsage;
    }
    RunStatistics stats;
    // folderStatistics fills stats and returns how many logs it read, which is printed before the
    // report.
    const int read = folderStatistics(args[0], session, stats);
    std::cout << "Сессия " << session << ", прочитано протоколов: " << read << "\n";
    const auto lines = statisticsReportLines(stats);
    if (lines.empty()) {
        std::cout << "Ни на один вопрос ещё не ответили.\n";
        // A report with no answered questions still succeeds when at least one log was read; if
        // none was read, the exit code is 1.
        return read > 0 ? kOk : kBadInput;
    }
    for (const auto& line : lines) std::cout << cp1251ToUtf8(line) << "\n";
    return kOk;
}
