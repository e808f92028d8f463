// Question variables: «text%%$a=1, 2&#&$b=x, y» gives every pupil of one
// session the same variant, drawn once per question.

#include <map>
#include <vector>

#include "quest.h"
#include "text_util.h"

namespace quizora {

namespace {

// Only ASCII letters, digits and "_" count, so any other byte ends a variable name.
bool isNameChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Values after "=": separated by spaces or commas, quotes group, a value
// wrapped in one kind of quote (and longer than two) loses the quotes.
std::vector<std::string> splitValues(std::string_view text) {
    // For `1, 2 "a b"` the values are "1", "2" and "a b": the space inside the quotes is kept, and
    // flush() strips the surrounding quotes.
    std::vector<std::string> values;
    std::string current;
    bool quoted = false;
    auto flush = [&] {
        std::string v = trim(current);
        current.clear();
        if (v.empty()) return;
        // A value of just two quotes keeps them, since its size is not over two.
        if (v.size() > 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        values.push_back(std::move(v));
    };
    for (char c : text) {
        if (c == '"' || c == '\'') quoted = !quoted;
        if (!quoted && (c == ' ' || c == ',')) {
            flush();
            continue;
        }
        current += c;
    }
    flush();
    return values;
}

class Substitution {
public:
    explicit Substitution(std::string definitions, RandomSource& random)
        : m_definitions(std::move(definitions)), m_random(random) {}

    // With $a=1, 2 and variant 0, "cost $a$ and $zz" becomes "cost 1 and $zz": a "$" with no name
    // after it is dropped, and an unknown variable stays as written.
    std::string apply(std::string_view field) {
        std::string out;
        std::size_t pos = 0;
        while (true) {
            std::size_t dollar = field.find('$', pos);
            if (dollar == std::string_view::npos) break;
            out.append(field, pos, dollar - pos);
            std::size_t end = dollar + 1;
            while (end < field.size() && isNameChar(field[end])) ++end;
            if (end == dollar + 1) {
                // A lone "$" is left out.
                pos = end;
                continue;
            }
            std::string_view variable = field.substr(dollar, end - dollar);
            if (auto value = lookup(variable)) {
                out += *value;
                m_replaced = true;
            } else {
                out += variable;
            }
            pos = end;
        }
        out.append(field, pos);
        return out;
    }

    bool replaced() const { return m_replaced; }

private:
    // Misses are cached too, so an undefined name is searched only once.
    std::optional<std::string> lookup(std::string_view variable) {
        auto known = m_known.find(std::string(variable));
        if (known != m_known.end()) return known->second;
        auto value = search(variable);
        m_known.emplace(std::string(variable), value);
        return value;
    }

    std::optional<std::string> search(std::string_view variable) {
        auto values = findVariableValues(m_definitions, variable);
        if (!values || values->empty()) return std::nullopt;
        // The variant is drawn once, from the first list found, and reused for every variable, so
        // $a=1, 2 and $b=x, y give 1 with x or 2 with y; a shorter list falls back to its last
        // value.
        if (m_variant < 0) m_variant = m_random.below(static_cast<int>(values->size()));
        std::size_t index = static_cast<std::size_t>(m_variant);
        return index < values->size() ? (*values)[index] : values->back();
    }

    std::string m_definitions;
    RandomSource& m_random;
    // Names already looked up: a variable used many times costs one search.
    std::map<std::string, std::optional<std::string>> m_known;
    int m_variant = -1;
    bool m_replaced = false;
};

}  // namespace

std::string_view variablesSection(std::string_view text) {
    std::size_t split = text.find("%%");
    return split == std::string_view::npos ? std::string_view{} : text.substr(split + 2);
}

std::optional<std::vector<std::string>> findVariableValues(std::string_view definitions,
                                                           std::string_view variable) {
    std::optional<std::vector<std::string>> found;
    if (variable.empty()) return found;
    std::string_view rest = definitions;
    while (true) {
        // The name is found as plain text, so "$a" also matches inside "$ab=1", but that match is
        // skipped because "b" rather than "=" follows.
        std::size_t at = rest.find(variable);
        if (at == std::string_view::npos) return found;
        rest = trimView(rest.substr(at + variable.size()));
        if (rest.empty() || rest.front() != '=') continue;
        std::string_view definition = rest.substr(1);
        // Definitions are separated by "&#&"; a value list ends there.
        std::size_t lineEnd = definition.find("&#&");
        if (lineEnd != std::string_view::npos) definition = definition.substr(0, lineEnd);
        auto values = splitValues(definition);
        if (!values.empty()) return values;
        // Defined without values: said so unless a later definition has some.
        found.emplace();
    }
}

// One Substitution serves every field, so the text, the answers, the picture and the sound all
// share one variant; answers beyond Count are left as they are.
bool TQuest::substituteVariables(RandomSource& random) {
    std::size_t split = Text.find("%%");
    if (split == std::string::npos) return false;
    Substitution sub(Text.substr(split + 2), random);
    // Only the part before "%%" is kept, so a second call finds no section and returns false.
    Text = sub.apply(std::string_view(Text).substr(0, split));
    for (std::int32_t i = 0; i < Count && i < kMaxAnswers; ++i) Answer[i] = sub.apply(Answer[i]);
    Picture = sub.apply(Picture);
    Sound = sub.apply(Sound);
    return sub.replaced();
}

}  // namespace quizora
