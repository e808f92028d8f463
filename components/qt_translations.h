#pragma once
// Qt's own texts (file and folder dialogs, the buttons of input boxes) in
// Russian, as the rest of the programs speak.

class QCoreApplication;
class QTranslator;

namespace quizora {

// Loads qtbase_ru.qm from Qt's translations folder into the application;
// null when it is not there (the dialogs then stay in English).
QTranslator* installQtTranslations(QCoreApplication& app);

}  // namespace quizora
