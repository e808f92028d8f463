#pragma once
// Tag-level well-formedness of an XHTML fragment: every "<" starts a tag
// that ends with ">", every element is closed by its own name in the right
// order, and nothing stays open. Entities are not looked at.

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace quizora::testing {

inline bool isTagName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Empty when well-formed, otherwise what is wrong and where.
inline std::string xhtmlProblem(std::string_view html) {
    std::vector<std::string_view> open;
    std::size_t pos = 0;
    while ((pos = html.find('<', pos)) != std::string_view::npos) {
        std::size_t gt = html.find('>', pos);
        std::size_t lt = html.find('<', pos + 1);
        if (gt == std::string_view::npos || (lt != std::string_view::npos && lt < gt))
            return "unterminated tag at " + std::to_string(pos);
        std::string_view tag = html.substr(pos + 1, gt - pos - 1);
        if (!tag.empty() && tag[0] == '/') {
            std::string_view name = tag.substr(1);
            if (!isTagName(name)) return "bad closing tag at " + std::to_string(pos);
            if (open.empty() || open.back() != name)
                return "closing </" + std::string(name) + "> does not match at " +
                       std::to_string(pos);
            open.pop_back();
        } else if (!tag.empty() && tag.back() == '/') {
            if (!isTagName(tag.substr(0, tag.size() - 1)))
                return "bad empty tag at " + std::to_string(pos);
        } else {
            std::string_view name = tag.substr(0, tag.find(' '));
            if (!isTagName(name)) return "bad opening tag at " + std::to_string(pos);
            open.push_back(name);
        }
        pos = gt + 1;
    }
    if (!open.empty()) return "<" + std::string(open.back()) + "> never closed";
    return {};
}

}  // namespace quizora::testing
