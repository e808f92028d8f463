/*
 * Turns running-test entries into the table's text form and back, and keeps such a table in memory
 * for a single process.
 */
#include "active_tests.h"

#include "key_xor_crypt.h"
#include "text_util.h"

namespace quizora {

std::string formatActiveTest(const ActiveTestEntry& e) {
    // For session 3, title "Math" and 45 minutes this gives "3~" + code + "~Math~45|".
    return std::to_string(e.session) + "~" + e.code + "~" + e.title + "~" +
           std::to_string(e.minutes) + "|";
}

std::vector<ActiveTestEntry> parseActiveTests(std::string_view text) {
    std::vector<ActiveTestEntry> entries;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t tilde = text.find('~', pos);
        if (tilde == std::string_view::npos) break;
        ActiveTestEntry e;
        auto session = parseInt(trimView(text.substr(pos, tilde - pos)));
        if (!session || *session < 0) break;
        e.session = *session;
        std::size_t codeStart = tilde + 1;
        // The code is cut by length rather than at a separator, so it may hold "~" or "|". This
        // check makes sure there is room for the code and the "~" after it.
        if (codeStart + kSessionCodeLength + 1 > text.size()) break;
        e.code = std::string(text.substr(codeStart, kSessionCodeLength));
        std::size_t after = codeStart + kSessionCodeLength;
        if (text[after] != '~') break;
        std::size_t end = text.find('|', after + 1);
        if (end == std::string_view::npos) break;
        std::string_view rest = text.substr(after + 1, end - after - 1);
        // The last "~" before the "|" separates the title from the minutes, so a title may hold
        // "~": "a~b~45" gives the title "a~b" and 45 minutes.
        std::size_t lastTilde = rest.rfind('~');
        if (lastTilde == std::string_view::npos) break;
        e.title = std::string(rest.substr(0, lastTilde));
        e.minutes = strToIntDef(rest.substr(lastTilde + 1), 0);
        entries.push_back(std::move(e));
        pos = end + 1;
    }
    return entries;
}

}  // namespace quizora

namespace quizora {

bool LocalTestTable::add(const std::string& entry) {
    std::lock_guard lock(m_mutex);
    m_text += entry;
    // Only the latest added entry is remembered, and removeOwn cuts the first text in the table
    // that matches it.
    m_own = entry;
    return true;
}

void LocalTestTable::removeOwn() {
    std::lock_guard lock(m_mutex);
    if (m_own.empty()) return;
    auto at = m_text.find(m_own);
    if (at != std::string::npos) m_text.erase(at, m_own.size());
    m_own.clear();
}

std::string LocalTestTable::readAll() {
    std::lock_guard lock(m_mutex);
    return m_text;
}

}  // namespace quizora
