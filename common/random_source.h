#pragma once
// Randomness behind an interface so tests can fix every draw.

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quizora {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A number from 0 to n - 1; 0 when n <= 1.
    virtual int below(int n) = 0;
    // The generator's position as text, so that a test continued after the
    // station stopped draws what it would have drawn; empty when this source
    // cannot say. restore() takes such a text; false (and no change) for
    // one it cannot use.
    virtual std::string state() const { return {}; }
    virtual bool restore(std::string_view) { return false; }
};

class StdRandom : public RandomSource {
public:
    StdRandom() : m_engine(std::random_device{}()) {}
    explicit StdRandom(std::uint32_t seed) : m_engine(seed) {}
    int below(int n) override {
        if (n <= 1) return 0;
        return std::uniform_int_distribution<int>(0, n - 1)(m_engine);
    }
    std::string state() const override {
        std::ostringstream out;
        out << m_engine;
        return out.str();
    }
    bool restore(std::string_view text) override {
        std::istringstream in{std::string(text)};
        std::mt19937 engine;
        in >> engine;
        if (in.fail()) return false;
        m_engine = engine;
        return true;
    }

private:
    std::mt19937 m_engine;
};

// Plays back a fixed list of draws (each limited to the range asked for),
// then repeats the last one.
class ScriptedRandom : public RandomSource {
public:
    explicit ScriptedRandom(std::vector<int> draws) : m_draws(std::move(draws)) {}
    int below(int n) override {
        if (n <= 1 || m_draws.empty()) return 0;
        int v = m_draws[m_next < m_draws.size() ? m_next : m_draws.size() - 1];
        if (m_next < m_draws.size()) ++m_next;
        const long long m = n;
        return static_cast<int>(((v % m) + m) % m);
    }
    std::string state() const override { return std::to_string(m_next); }
    bool restore(std::string_view text) override {
        std::size_t next = 0;
        if (text.empty() || text.size() > 9) return false;
        for (char c : text) {
            if (c < '0' || c > '9') return false;
            next = next * 10 + static_cast<std::size_t>(c - '0');
        }
        m_next = next;
        return true;
    }

private:
    std::vector<int> m_draws;
    std::size_t m_next = 0;
};

}  // namespace quizora
