/*
 * Computes classical item analysis from a pupils-by-questions matrix of points (kNotSeen where a
 * question was not shown) and ticked-option bit masks. computeItemStatistics sums each pupil's
 * points, orders pupils by that total and passes the order to questionStats. For each question,
 * questionStats derives the facility, spread, upper-lower discrimination, correlation with the
 * rest score, option counts and alarms. The run summary and the reliability figure then follow
 * from the same matrix.
 */
#include "stats/item_statistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "cp1251.h"

namespace quizora::srv {

namespace {

// Share of the pupils in each of the top and bottom groups (Kelley's 27 %).
constexpr double kGroupShare = 0.27;

// Sample standard deviation from running sums, with ss floored at zero against rounding. Example:
// 0 and 100 give mean 50, ss 5000 and sqrt(5000) ≈ 70.7.
std::optional<double> sampleDeviation(double sum, double sumSquares, int n) {
    if (n < 2) return std::nullopt;
    const double mean = sum / n;
    const double ss = std::max(0.0, sumSquares - sum * mean);
    return std::sqrt(ss / (n - 1));
}

// Pupils in each group for `n` pupils: 27 % rounded, at least one, and never
// so many that the groups overlap.
int groupSize(int n) {
    // Traced: 10 pupils give lround(2.7) = 3, and 3 pupils give 1. For 2 pupils, lround(0.54) = 1
    // and n / 2 keeps each group at one pupil.
    if (n < 2) return 0;
    const int g = static_cast<int>(std::lround(kGroupShare * n));
    return std::clamp(g, 1, n / 2);
}

std::string optionReason(std::string_view wrong, std::string_view right) {
    return std::string("Сильная группа чаще выбирает неверный вариант «"_cp) + std::string(wrong) +
           std::string("», чем верный «"_cp) + std::string(right) + std::string("»"_cp);
}

void countOptions(const ItemMatrix& m, int q, const std::vector<int>& seen, int group,
                  QuestionStats& out) {
    const StatsQuestion& question = m.questions[static_cast<std::size_t>(q)];
    const std::size_t n = std::min<std::size_t>(question.options.size(), kMaxStatsOptions);
    out.options.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.options[i].text = question.options[i].text;
        out.options[i].right = question.options[i].right;
    }
    const int count = static_cast<int>(seen.size());
    for (int r = 0; r < count; ++r) {
        std::uint32_t bits = m.ticks[m.at(seen[static_cast<std::size_t>(r)], q)];
        // seen is in descending total order, so the first group ranks form the top group and the
        // last group ranks form the bottom group.
        const bool top = r < group;
        const bool bottom = r >= count - group;
        // Visits the set bits from the lowest up: bit i is option i, and bits &= bits - 1 clears
        // the bit just handled. bits is nonzero inside the loop, so __builtin_ctz has a defined
        // result. Once a bit is past the option list, all later bits are too.
        for (; bits != 0; bits &= bits - 1) {
            const auto i = static_cast<std::size_t>(__builtin_ctz(bits));
            if (i >= n) break;
            OptionStats& o = out.options[i];
            ++o.chosen;
            if (top) ++o.chosenTop;
            if (bottom) ++o.chosenBottom;
        }
    }
}

// The keyed answer against the wrong ones, in the top group. A single-choice
// question has one right option: every wrong one is compared with it (with
// several, the most chosen right one is taken as the key). Where all right
// options are to be ticked, a strong pupil who doubts the key leaves out
// the right option he believes least, so each wrong option is compared with
// the least chosen right one.
void checkKey(QuestionStats& s) {
    const OptionStats* key = nullptr;
    for (const auto& o : s.options) {
        if (!o.right) continue;
        // Kind 0 takes the right option most chosen in the top group, and other kinds take the
        // least chosen; on a tie the first one stays.
        if (!key || (s.kind == 0 ? o.chosenTop > key->chosenTop : o.chosenTop < key->chosenTop))
            key = &o;
    }
    if (!key) return;
    // Example: a key ticked by 3 top pupils and a wrong option ticked by 4 gives an alarm for that
    // wrong option.
    for (const auto& o : s.options)
        if (!o.right && o.chosenTop > key->chosenTop)
            s.alarms.push_back(optionReason(o.text, key->text));
}

void questionStats(const ItemMatrix& m, int q, const std::vector<std::int64_t>& totals,
                   const std::vector<int>& byTotal, QuestionStats& s) {
    std::vector<int> seen;
    seen.reserve(byTotal.size());
    // Pupils who never saw the question are left out; the rest keep their rank order.
    for (int p : byTotal)
        if (m.points[m.at(p, q)] != ItemMatrix::kNotSeen) seen.push_back(p);
    const int n = static_cast<int>(seen.size());
    s.seen = n;
    s.kind = m.questions[static_cast<std::size_t>(q)].kind;
    if (n == 0) return;

    double sx = 0, sxx = 0, sr = 0, srr = 0, sxr = 0;
    for (int p : seen) {
        const double x = m.points[m.at(p, q)];
        // The rest score leaves this question out, so the item does not correlate with its own
        // points.
        const double rest = static_cast<double>(totals[static_cast<std::size_t>(p)]) - x;
        sx += x;
        sxx += x * x;
        sr += rest;
        srr += rest * rest;
        sxr += x * rest;
    }
    // Points 100, 50 and 0 give a facility of 150 / 3 / 100 = 0.5.
    s.facility = sx / n / 100.0;
    if (auto sd = sampleDeviation(sx, sxx, n)) s.deviation = *sd / 100.0;

    s.group = groupSize(n);
    if (s.group > 0) {
        double top = 0, bottom = 0;
        for (int r = 0; r < s.group; ++r) {
            top += m.points[m.at(seen[static_cast<std::size_t>(r)], q)];
            bottom += m.points[m.at(seen[static_cast<std::size_t>(n - 1 - r)], q)];
        }
        // With a group of 3, top points 100, 100, 50 and bottom points 0, 50, 0 give (250 - 50) /
        // 3 / 100 ≈ 0.67.
        s.discrimination = (top - bottom) / s.group / 100.0;
    }

    if (n >= 2) {
        // Pearson correlation of item points with rest scores, clamped so rounding cannot leave
        // [-1, 1]. It stays unset when either side has no spread.
        const double ssx = sxx - sx * sx / n;
        const double ssr = srr - sr * sr / n;
        const double sxy = sxr - sx * sr / n;
        // Sums of integers: a spread this small is none at all.
        if (ssx > 1e-9 && ssr > 1e-9)
            s.pointBiserial = std::clamp(sxy / std::sqrt(ssx * ssr), -1.0, 1.0);
    }

    if (s.kind == 0 || s.kind == 1) countOptions(m, q, seen, s.group, s);

    // Alarms need at least kMinAlarmPupils pupils, while the figures above are filled for any
    // count.
    if (n < kMinAlarmPupils) return;
    if (s.discrimination && *s.discrimination < -1e-9)
        s.alarms.push_back(
            std::string("Отрицательная дискриминация: сильные ученики отвечают хуже слабых"_cp));
    if (s.kind == 0 || s.kind == 1) checkKey(s);
}

void reliability(const ItemMatrix& m, const std::vector<QuestionStats>& qs, RunStats& run) {
    // Only questions seen by somebody count, and only pupils who saw all of them, so alpha rests
    // on a complete block.
    std::vector<int> items;
    for (int q = 0; q < m.questionCount(); ++q)
        if (qs[static_cast<std::size_t>(q)].seen > 0) items.push_back(q);
    std::vector<int> complete;
    for (int p = 0; p < m.pupils; ++p) {
        bool all = !items.empty();
        for (int q : items)
            if (m.points[m.at(p, q)] == ItemMatrix::kNotSeen) {
                all = false;
                break;
            }
        if (all) complete.push_back(p);
    }
    run.reliabilityItems = static_cast<int>(items.size());
    run.reliabilityPupils = static_cast<int>(complete.size());
    const int k = run.reliabilityItems;
    const int n = run.reliabilityPupils;
    if (k < 2 || n < 2) return;

    // Population variances throughout: the divisor cancels in the ratio.
    bool dichotomous = true;
    double itemVariances = 0;
    for (int q : items) {
        double s = 0, ss = 0;
        for (int p : complete) {
            const double x = m.points[m.at(p, q)];
            // Any score other than 0 or 100 clears the flag; when it stays set, alpha is the KR-20
            // coefficient.
            if (x != 0 && x != 100) dichotomous = false;
            s += x;
            ss += x * x;
        }
        itemVariances += std::max(0.0, ss / n - (s / n) * (s / n));
    }
    double s = 0, ss = 0;
    for (int p : complete) {
        double total = 0;
        for (int q : items) total += m.points[m.at(p, q)];
        s += total;
        ss += total * total;
    }
    const double totalVariance = ss / n - (s / n) * (s / n);
    run.kr20 = dichotomous;
    // When the totals have no spread, reliability stays unset, while kr20 and the item and pupil
    // counts are still filled.
    if (totalVariance <= 1e-9) return;
    const double alpha = static_cast<double>(k) / (k - 1) * (1.0 - itemVariances / totalVariance);
    run.reliability = alpha;
    // Standard error of measurement: the sample deviation of totals times sqrt(1 - alpha), with
    // the root's argument floored at zero.
    if (auto sd = sampleDeviation(s, ss, n))
        run.standardError = *sd * std::sqrt(std::max(0.0, 1.0 - alpha));
}

}  // namespace

void ItemMatrix::reset(int pupilCount, std::vector<StatsQuestion> qs) {
    // A negative count becomes zero, and every cell starts as kNotSeen with no ticks.
    pupils = std::max(0, pupilCount);
    questions = std::move(qs);
    const std::size_t cells = static_cast<std::size_t>(pupils) * questions.size();
    points.assign(cells, kNotSeen);
    ticks.assign(cells, 0);
}

std::vector<int> ItemStatistics::flagged() const {
    std::vector<int> out;
    for (std::size_t q = 0; q < questions.size(); ++q)
        if (questions[q].flagged()) out.push_back(static_cast<int>(q));
    return out;
}

ItemStatistics computeItemStatistics(const ItemMatrix& m) {
    ItemStatistics out;
    const int questions = m.questionCount();
    out.questions.resize(static_cast<std::size_t>(questions));
    // A matrix smaller than pupils × questions leaves every record at its defaults.
    if (m.pupils <= 0 || m.points.size() < static_cast<std::size_t>(m.pupils) * m.questions.size())
        return out;

    std::vector<std::int64_t> totals(static_cast<std::size_t>(m.pupils), 0);
    std::vector<bool> any(static_cast<std::size_t>(m.pupils), false);
    for (int p = 0; p < m.pupils; ++p)
        for (int q = 0; q < questions; ++q) {
            const std::int16_t x = m.points[m.at(p, q)];
            if (x == ItemMatrix::kNotSeen) continue;
            totals[static_cast<std::size_t>(p)] += x;
            any[static_cast<std::size_t>(p)] = true;
        }
    // Strongest first; equal sums keep the pupils' order.
    std::vector<int> byTotal(static_cast<std::size_t>(m.pupils));
    std::iota(byTotal.begin(), byTotal.end(), 0);
    // stable_sort keeps index order among equal totals, so group membership does not depend on
    // sort details.
    std::stable_sort(byTotal.begin(), byTotal.end(), [&](int a, int b) {
        return totals[static_cast<std::size_t>(a)] > totals[static_cast<std::size_t>(b)];
    });

    for (int q = 0; q < questions; ++q)
        questionStats(m, q, totals, byTotal, out.questions[static_cast<std::size_t>(q)]);

    double s = 0, ss = 0;
    for (int p = 0; p < m.pupils; ++p) {
        // Pupils who saw no question are left out of the run's count, mean and deviation.
        if (!any[static_cast<std::size_t>(p)]) continue;
        const double t = static_cast<double>(totals[static_cast<std::size_t>(p)]);
        ++out.run.pupils;
        s += t;
        ss += t * t;
    }
    if (out.run.pupils > 0) out.run.mean = s / out.run.pupils;
    out.run.deviation = sampleDeviation(s, ss, out.run.pupils);
    reliability(m, out.questions, out.run);
    return out;
}

}  // namespace quizora::srv
