#pragma once
// Screenshots of the server's run windows: the registration page, the
// results grid in the middle of a run, the analysis chart, a pupil's
// answer log, the archive window and the print preview of the results.
// A run of the sample test "Физика" with stations written straight into a
// temporary exchange folder; nothing of the user's is touched.

#include <QString>
#include <QStringList>

namespace quizora::shots {

// Renders the windows into `outDir` as PNG files; the names written.
QStringList renderRunScreens(const QString& outDir, const QString& sampleTests);

}  // namespace quizora::shots
