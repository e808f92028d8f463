// The sample picture question can be answered from its picture: the
// picture is large enough to count from and holds as many filled cells as
// the question's right answer says.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <string>
#include <vector>

#include "file_util.h"
#include "line_mask.h"
#include "quest.h"
#include "text_util.h"

namespace {

using namespace quizora;

const std::string kDir = std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests/01-arifmetika/";

// Areas of one colour that is neither white nor the grid's dark ink,
// joined by their sides.
int filledAreas(const QImage& image) {
    auto coloured = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.saturation() > 100 && c.value() > 100;
    };
    std::vector<char> seen(static_cast<std::size_t>(image.width() * image.height()), 0);
    int areas = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (seen[static_cast<std::size_t>(y * image.width() + x)] || !coloured(x, y)) continue;
            ++areas;
            std::vector<QPoint> todo{{x, y}};
            seen[static_cast<std::size_t>(y * image.width() + x)] = 1;
            while (!todo.empty()) {
                const QPoint p = todo.back();
                todo.pop_back();
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint n = p + d;
                    if (n.x() < 0 || n.y() < 0 || n.x() >= image.width() || n.y() >= image.height())
                        continue;
                    char& mark = seen[static_cast<std::size_t>(n.y() * image.width() + n.x())];
                    if (mark || !coloured(n.x(), n.y())) continue;
                    mark = 1;
                    todo.push_back(n);
                }
            }
        }
    return areas;
}

TEST(SamplePicture, TheCellsQuestionCanBeCountedFromItsPicture) {
    const auto file = readFile(kDir + "test.tst");
    ASSERT_TRUE(file);
    std::optional<TQuest> question;
    for (const std::string& line : splitLines(*file)) {
        auto q = TQuest::fromLine(trim(unscrambleLine(line)));
        if (q && q->Picture == "kletki.bmp") question = q;
    }
    ASSERT_TRUE(question) << "no sample question shows kletki.bmp";

    const QImage image(QString::fromStdString(kDir + question->Picture));
    ASSERT_FALSE(image.isNull());
    // Cells a pupil can count at the size the station shows it (unscaled).
    EXPECT_GE(image.width(), 200);
    EXPECT_GE(image.height(), 200);

    std::string right;
    for (int i = 0; i < question->Count; ++i)
        if (question->Right[static_cast<std::size_t>(i)])
            right = question->Answer[static_cast<std::size_t>(i)];
    EXPECT_EQ(std::to_string(filledAreas(image)), right);
}

}  // namespace
