#pragma once
// Randomness behind an interface so tests can fix every draw.

#include <cstdint>
#include <random>
#include <vector>

namespace quizora {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A number from 0 to n - 1; 0 when n <= 1.
    virtual int below(int n) = 0;
};

class StdRandom : public RandomSource {
public:
    StdRandom() : m_engine(std::random_device{}()) {}
    explicit StdRandom(std::uint32_t seed) : m_engine(seed) {}
    int below(int n) override {
        if (n <= 1) return 0;
        return std::uniform_int_distribution<int>(0, n - 1)(m_engine);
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

private:
    std::vector<int> m_draws;
    std::size_t m_next = 0;
};

}  // namespace quizora
