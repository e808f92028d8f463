#pragma once
// The one crossing between the system's Windows-1251 text and the screen's
// Unicode. Engines hold Windows-1251 bytes; windows convert here and
// nowhere else.

#include <QString>
#include <string>
#include <string_view>

namespace quizora {

// Windows-1251 bytes as screen text; CR LF line ends become LF.
QString toQt(std::string_view cp1251);
// Screen text as Windows-1251 bytes ("?" for what the code page lacks).
std::string fromQt(const QString& text);

}  // namespace quizora
