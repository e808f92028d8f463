// quiztool journal FILE: a station's journal of its test, readable, so the
// teacher sees what a pupil whose station stopped had done: who, which
// test, every answer so far with its points, the time used.

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "cp1251.h"
#include "journal/journal.h"
#include "testing/records.h"

using namespace quizora;

namespace {

std::string u8(const std::string& text) {
    return cp1251ToUtf8(text);
}

std::string dateText(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return "?";
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local);
    return text;
}

}  // namespace

int journalCommand(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::cerr << "Использование: quiztool journal ФАЙЛ\n";
        return 2;
    }
    cln::JournalRead read = cln::readJournalFile(args[0]);
    // A run writes two slots in turn («….0.jnl», «….1.jnl»): the later save
    // of the two is shown, whichever was named.
    const std::string& path = args[0];
    for (const char* ends : {".0.jnl", ".1.jnl"}) {
        if (path.size() < 6 || path.compare(path.size() - 6, 6, ends) != 0) continue;
        const std::string other =
            path.substr(0, path.size() - 6) + (ends[1] == '0' ? ".1.jnl" : ".0.jnl");
        cln::JournalRead sibling = cln::readJournalFile(other);
        if (sibling.journal &&
            (!read.journal || sibling.journal->sequence > read.journal->sequence))
            read = std::move(sibling);
    }
    if (!read.journal) {
        std::cerr << "Журнал станции не прочитан (" << read.problem << "): " << u8(args[0]) << "\n";
        return 1;
    }
    const cln::Journal& j = *read.journal;
    const cln::TestSetup& s = j.setup;
    const cln::RunSnapshot& r = j.run;
    std::cout << "Ученик: " << u8(s.surname) << "\n"
              << "Тест: " << u8(s.title) << " (сессия " << s.session << ", " << s.minutes << " мин";
    if (r.extraMinutes > 0) std::cout << " + " << r.extraMinutes << " мин дополнительно";
    std::cout << ")\n"
              << "Станция: " << u8(j.prefix) << ", сервер " << u8(j.server) << "\n"
              << "Журнал записан: " << dateText(j.savedAt) << "\n"
              << "Прошло времени: " << cln::elapsedText(r.elapsed) << ", ответов " << r.answered
              << " из " << s.questions.size() << ", осталось вопросов " << r.queue.size() << "\n";
    if (r.resumeCount > 0) std::cout << "Тест продолжен после остановки: " << r.resumeCount << "\n";
    if (r.leaveCount > 0)
        std::cout << "Уходил из окна теста: " << r.leaveCount << " раз, " << r.awaySeconds
                  << " с\n";

    // The answer log after its title and surname: each answer opens with
    // its question's text, its answer lines are indented.
    std::vector<std::vector<std::string>> answers;
    for (std::size_t i = 2; i < r.logLines.size(); ++i) {
        const std::string& line = r.logLines[i];
        if (answers.empty() || line.rfind("  ", 0) != 0) answers.emplace_back();
        answers.back().push_back(line);
    }
    std::cout << "Ответы:\n";
    long long total = 0;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const std::string points = i + 2 < r.resultLines.size() ? r.resultLines[i + 2] : "?";
        total += std::atoll(points.c_str());
        std::cout << "  " << (i + 1) << ". " << u8(answers[i].front()) << "  [" << points
                  << " баллов]\n";
        for (std::size_t k = 1; k < answers[i].size(); ++k)
            std::cout << "    " << u8(answers[i][k]) << "\n";
    }
    if (answers.empty()) std::cout << "  (ответов нет)\n";
    std::cout << "Сумма баллов: " << total << "\n";
    return 0;
}
