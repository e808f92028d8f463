/*
 * Converts between Windows-1251 bytes and QString through UTF-8, turning CR LF into LF only on the
 * way in.
 */
#include "qt_text.h"

#include "cp1251.h"

namespace quizora {

QString toQt(std::string_view cp1251) {
    QString text = QString::fromStdString(cp1251ToUtf8(cp1251));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

std::string fromQt(const QString& text) {
    return utf8ToCp1251(text.toStdString());
}

}  // namespace quizora
