#pragma once
// Screenshots of the pupil's station: the registration window with the
// running sample tests, a question of each kind with an answer filled in,
// the picture, picture-only, RTF and sound questions, the picture window,
// the transfer notice, the end window (also after time ran out) and the
// TCP log. The sample tests run on the server engine over a temporary
// exchange folder; the station's own windows and flow show them.

#include <QString>
#include <QStringList>

namespace quizora::shots {

// Renders the windows into `outDir` as PNG files; the files written.
QStringList renderStationScreens(const QString& outDir, const QString& sampleTests);

}  // namespace quizora::shots
