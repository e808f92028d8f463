/*
 * Checks reading and searching the results archive, the way hits are sorted and the label for the
 * number of hits. `splitParticipantLine` takes a participant line apart into name, time, score,
 * detail and mark. `searchArchive` walks the lines of an `ArchiveFile` built from the sample
 * database and filters by name, test title and an inclusive date range. Each hit carries its run's
 * date, title, stamp and position. `sortHits` and `sortedOrder` are compared with a local bubble
 * sort on random hits for every key and direction.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "archive/archive.h"
#include "archive/archive_search.h"
#include "archive_fixture.h"
#include "cp1251.h"
#include "results/result_data.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::cp;
using quizora::testing::kStamp;
using quizora::testing::sampleDatabase;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

// Hit names in the order the search returned them.
std::vector<std::string> names(const std::vector<ArchiveHit>& hits) {
    std::vector<std::string> out;
    for (const auto& h : hits) out.push_back(h.name);
    return out;
}

class ArchiveSearch : public ::testing::Test {
protected:
    // An empty `test` leaves the test title unfiltered, and `strict` asks for whole-word name
    // matches.
    std::vector<ArchiveHit> search(std::string_view name, bool strict = false,
                                   std::string_view test = {}) {
        ArchiveQuery q;
        q.name = std::string(name);
        q.strict = strict;
        q.test = std::string(test);
        return searchArchive(file.lines(), q);
    }

    // Rebuilt for each test from the fixture's text, so no test sees another's changes.
    ArchiveFile file = ArchiveFile::fromText(sampleDatabase());
};

}  // namespace

TEST(ParticipantLine, TakesALineApart) {
    struct Case {
        std::string line;
        ParticipantParts parts;
    };
    // The name is the text before the score with its trailing blanks removed. The score is the
    // number before "%" and the mark the number after it, each -1 when not a number. A bracketed
    // part before "%" is kept with its leading blank as the detail, and a bracketed part at the
    // end is the time.
    const Case cases[] = {
        // As the results report writes it.
        {cp("Иванов Пётр     75% (15 из 20) -  4  (12:34)"_cp),
         {cp("Иванов Пётр"_cp), "(12:34)", 75, "", 4}},
        {cp("Ли             100% (20 из 20) -  5  (09:10)"_cp),
         {cp("Ли"_cp), "(09:10)", 100, "", 5}},
        // Old lines: a bracketed part before "%", no time.
        {cp("Смирнов 70 (7/10)% - 4"_cp), {cp("Смирнов"_cp), "", 70, " (7/10)", 4}},
        // Marks and scores that are not numbers.
        {cp("Петров ?% - ?  ()"_cp), {cp("Петров"_cp), "()", -1, "", -1}},
        {"Solo", {"Solo", "", -1, "", -1}},
        {"75% 4", {"", "", 75, "", 4}},
        {"x% (1:00)", {"", "(1:00)", -1, "", -1}},
    };
    for (const auto& c : cases) {
        const ParticipantParts p = splitParticipantLine(c.line);
        EXPECT_EQ(p.name, c.parts.name) << c.line;
        EXPECT_EQ(p.participantTime, c.parts.participantTime) << c.line;
        EXPECT_EQ(p.score, c.parts.score) << c.line;
        EXPECT_EQ(p.detail, c.parts.detail) << c.line;
        EXPECT_EQ(p.mark, c.parts.mark) << c.line;
    }
}

TEST_F(ArchiveSearch, NameMatchesAnywhereOrAsWholeWords) {
    // Blanks around the query are ignored and the case is not, so "ИВАН" also matches inside
    // "Петров-Иванов". Whole-word mode takes only "Иван", while a hyphenated name counts as one
    // word.
    EXPECT_THAT(names(search("  ИВАН "_cp)),
                UnorderedElementsAre(cp("Иванов Пётр"_cp), cp("Петров-Иванов"_cp),
                                     cp("Иван Кузнецов"_cp), cp("Иванова Анна"_cp)));
    EXPECT_THAT(names(search("иван"_cp, true)), ElementsAre(cp("Иван Кузнецов"_cp)));
    EXPECT_THAT(names(search("петров-иванов"_cp, true)), ElementsAre(cp("Петров-Иванов"_cp)));
    // Only the name part counts, not the result after it.
    EXPECT_THAT(search("из 20"_cp), IsEmpty());
    // A line without "%" is never a hit; neither are titles or header lines.
    EXPECT_THAT(search("старый"_cp), IsEmpty());
    // Only participant lines are searched, so a word found in a run title gives no hit.
    EXPECT_THAT(search("алгебра"_cp), IsEmpty());
    EXPECT_THAT(search("шкала"_cp), IsEmpty());
}

TEST_F(ArchiveSearch, HitCarriesItsRun) {
    // The stamped run's title starts with "@stamp " and loses its bracketed "(alg)". Its date and
    // time come from the run's date line. The fixture's "5:10:00" comes back as mark 5 and time
    // "(10:00)", and the index is 1 because Kuznetsov is the first participant of that run.
    const auto hits = search("кузнецов"_cp);
    ASSERT_EQ(hits.size(), 1u);
    const TItemData& d = hits[0].data;
    EXPECT_EQ(d.date, "13.05.2008");
    EXPECT_EQ(d.time, "11:00:00");
    EXPECT_EQ(d.title, "@" + kStamp + " " + cp("Алгебра"_cp));
    EXPECT_EQ(d.stamp, kStamp);
    EXPECT_EQ(d.participantTime, "(10:00)");
    EXPECT_EQ(d.score, 90);
    EXPECT_EQ(d.mark, 5);
    EXPECT_EQ(d.index, 1);

    // In the old run the date is read from the line right after the dashes, and the bracketed part
    // before "%" becomes the detail.
    const auto old = search("смирнов"_cp);
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].data.date, "1.05.2008");
    EXPECT_EQ(old[0].data.time, "08:30:00");
    EXPECT_EQ(old[0].data.title, cp("Физика"_cp));
    EXPECT_EQ(old[0].data.detail, " (7/10)");
    EXPECT_EQ(old[0].data.stamp, "");

    // The position counts every participant line of the run.
    const auto ln = search("ли"_cp, true);
    ASSERT_EQ(ln.size(), 1u);
    EXPECT_EQ(ln[0].data.index, 2);
}

TEST_F(ArchiveSearch, TestFindsItsRunsWithOrWithoutStamp) {
    // Both Algebra runs, stamped and unstamped, are found, in file order. The title must match in
    // full: "Алг" alone finds nothing.
    EXPECT_THAT(names(search("", false, "Алгебра"_cp)),
                ElementsAre(cp("Иванов Пётр"_cp), cp("Петров-Иванов"_cp), cp("Сидоров"_cp),
                            cp("Иван Кузнецов"_cp), cp("Ли"_cp)));
    // Name and test together.
    EXPECT_THAT(names(search("иван"_cp, false, "Алгебра"_cp)),
                ElementsAre(cp("Иванов Пётр"_cp), cp("Петров-Иванов"_cp), cp("Иван Кузнецов"_cp)));
    EXPECT_THAT(search("", false, "Алг"_cp), IsEmpty());
    // Neither name nor test: no search.
    EXPECT_THAT(search("   "), IsEmpty());
}

TEST_F(ArchiveSearch, DateRangeIncludesBothEnds) {
    struct Case {
        std::optional<int> from, to;
        std::vector<std::string> hits;
    };
    // Dates are given as yyyymmdd numbers and both ends are inclusive. An empty end leaves that
    // side open, and a start after the last run finds nothing.
    const Case cases[] = {
        {20080512,
         20080513,
         {cp("Иванов Пётр"_cp), cp("Петров-Иванов"_cp), cp("Иван Кузнецов"_cp)}},
        {20080514, 20080514, {cp("Иванова Анна"_cp)}},
        {{}, 20080512, {cp("Иванов Пётр"_cp), cp("Петров-Иванов"_cp)}},
        {20080515, {}, {}},
    };
    for (const auto& c : cases) {
        ArchiveQuery q;
        q.name = cp("иван"_cp);
        q.from = c.from;
        q.to = c.to;
        EXPECT_EQ(names(searchArchive(file.lines(), q)), c.hits);
    }
}

// Both runs are hit although the range excludes 2008. A missing date line shows as question marks,
// and an impossible date is kept as written.
TEST(ArchiveSearchDates, UnknownOrBrokenDatesPassTheRange) {
    // No date line at all, and one that is not a date: the search goes on.
    const ArchiveFile f = ArchiveFile::fromText(
        "T (a)\n----\nnodate\n\nA 5% - 3\n\nT (a)\n----\n99.99.2008 10:00:00\n\nB 6% - 3\n");
    ArchiveQuery q;
    q.test = "T";
    q.from = 20200101;
    q.to = 20200101;
    const auto hits = searchArchive(f.lines(), q);
    ASSERT_EQ(names(hits), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(hits[0].data.date, "??.??.????");
    EXPECT_EQ(hits[0].data.time, "??:??:??");
    EXPECT_EQ(hits[1].data.date, "99.99.2008");
}

namespace {

// Reference comparison. Key 0 orders by date, then time, with unreadable values as -1, so those
// come first when ascending. Keys 1 and 2 compare names and titles without regard to case. Every
// other key compares scores.
int compareBy(const ArchiveHit& a, const ArchiveHit& b, int key) {
    switch (key) {
        case 0: {
            auto da = parseArchiveDate(a.data.date).value_or(-1);
            auto db = parseArchiveDate(b.data.date).value_or(-1);
            if (da != db) return da < db ? -1 : 1;
            auto ta = parseArchiveTime(a.data.time).value_or(-1);
            auto tb = parseArchiveTime(b.data.time).value_or(-1);
            return ta < tb ? -1 : ta > tb ? 1 : 0;
        }
        case 1:
            return compareNoCase(a.name, b.name);
        case 2:
            return compareNoCase(a.data.title, b.data.title);
        default:
            return a.data.score < b.data.score ? -1 : a.data.score > b.data.score ? 1 : 0;
    }
}

// The archive's sort as it always was: bubble passes from the end to the
// start until a pass exchanges nothing.
void bubbleSort(std::vector<ArchiveHit>& list, int key, bool descending) {
    // Only strictly out-of-order neighbours are swapped, so equal hits keep their relative order.
    // This is the stability the tie check below relies on.
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        for (std::size_t i = list.size(); i-- > 1;) {
            const int c = compareBy(list[i - 1], list[i], key);
            if (descending ? c < 0 : c > 0) {
                std::swap(list[i - 1], list[i]);
                exchanged = true;
            }
        }
    }
}

}  // namespace

TEST(ArchiveSort, OrdersAsTheBubbleSortForEveryKey) {
    // A fixed seed keeps the random hits the same on every run.
    std::mt19937 rng(7);
    // The pool mixes case, "Ё" against "Е", Latin names and an empty string to exercise the
    // case-insensitive comparison.
    const std::string_view pool[] = {"Иванов"_cp, "иванов"_cp, "Ёлкин"_cp, "Елкин"_cp,
                                     "Жуков"_cp,  "Abc",       "abd",      ""};
    std::vector<ArchiveHit> hits;
    for (int i = 0; i < 120; ++i) {
        ArchiveHit h;
        h.name = std::string(pool[rng() % 8]);
        h.data.title = std::string(pool[rng() % 8]);
        // About one title in three gets the stamp prefix, so stamped and plain titles are compared
        // with each other.
        if (rng() % 3 == 0) h.data.title = "@" + kStamp + " " + h.data.title;
        h.data.score = static_cast<int>(rng() % 5) - 1;
        // Equal hits differ only in `mark`, so a changed tie order makes the vectors unequal.
        h.data.mark = static_cast<int>(i);  // tells equal hits apart
        const int day = static_cast<int>(rng() % 4);
        // A day of 0 gives an unreadable date, mixing unknown dates into the date sort.
        h.data.date = day == 0 ? "??.??.????" : std::to_string(day) + ".05.2008";
        h.data.time = rng() % 2 ? "10:00:00" : "09:30:00";
        hits.push_back(h);
    }
    // Keys 3 and 4 both fall to the score comparison in the reference.
    for (int key = 0; key <= 4; ++key) {
        for (bool descending : {false, true}) {
            auto expected = hits;
            bubbleSort(expected, key, descending);
            auto got = hits;
            sortHits(got, key, descending);
            EXPECT_EQ(got, expected) << "key " << key << " descending " << descending;

            // A list kept as positions, sorted again by another key: ties
            // keep the order the first sort gave them.
            std::vector<std::size_t> all(hits.size());
            std::iota(all.begin(), all.end(), std::size_t{0});
            const int next = (key + 1) % 5;
            // Sorting the positions a second time, by the next key and in the other direction,
            // must match a bubble sort of the already sorted list. Ties under the second key must
            // therefore keep the first sort's order.
            const auto order =
                sortedOrder(hits, sortedOrder(hits, all, key, descending), next, !descending);
            bubbleSort(expected, next, !descending);
            std::vector<ArchiveHit> listed;
            for (std::size_t i : order) listed.push_back(hits[i]);
            EXPECT_EQ(listed, expected) << "key " << key << " then " << next;
        }
    }
}

TEST(ArchiveLabel, AgreesWithTheCount) {
    // The wording follows the number's last digits: 1, 21 and 101 take the singular form, 3 the
    // few form, and 12, 25, 111 and 112 the many form.
    const std::pair<std::size_t, std::string_view> cases[] = {
        {21, "Найдена 21 запись."_cp},    {12, "Найдено 12 записей."_cp},
        {3, "Найдено 3 записи."_cp},      {1, "Найдена 1 запись."_cp},
        {111, "Найдено 111 записей."_cp}, {112, "Найдено 112 записей."_cp},
        {101, "Найдена 101 запись."_cp},  {25, "Найдено 25 записей."_cp},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(foundLabel(n), text) << n;
}
