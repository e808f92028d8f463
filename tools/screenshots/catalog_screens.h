#pragma once
// Screenshots of the server's catalog window and its dialogs: the catalog
// on the sample tests, the question editor on a question of each kind, the
// marks scale and the multi-test. The sample tests are copied into a
// temporary folder first; nothing of the user's is touched.

#include <QString>
#include <QStringList>

namespace quizora::shots {

// Renders the windows into `outDir` as PNG files; the names written.
QStringList renderCatalogScreens(const QString& outDir, const QString& sampleTests);

}  // namespace quizora::shots
