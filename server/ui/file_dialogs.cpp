/*
 * Wraps QFileDialog for paths kept in the program's text form: outgoing paths go through diskPath
 * and decodeName, and chosen ones come back through encodeName and textPath. Filters written as
 * "caption|patterns" pairs are converted to Qt's ";;" form. Each dialog runs while a
 * StayOnTopGuard is held. saveFile also records the filter the user ended on in chosenFilter.
 */
#include "file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include "cp1251.h"
#include "disk_path.h"
#include "file_util.h"
#include "stay_on_top.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

QString startFolder(const std::string& folder) {
    // An empty folder gives an empty QString, which leaves the start folder to Qt.
    return folder.empty() ? QString()
                          : QFile::decodeName(QByteArray::fromStdString(diskPath(folder)));
}

std::string textOf(const QString& chosen) {
    return textPath(QFile::encodeName(chosen).toStdString());
}

}  // namespace

std::string documentsFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when there is no documents location or it is not a folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    return withSlash(textOf(folder));
}

std::string dialogFolder(const std::string& last) {
    // The last folder is kept only if it is not blank and still exists as a folder.
    if (!trimView(last).empty() && QFileInfo(startFolder(last)).isDir()) return last;
    return documentsFolder();
}

std::string proposedFileName(const std::string& title, std::string_view extension) {
    std::string name(trimView(title));
    if (name.empty()) name = "Результаты"_cp;
    // Control characters and characters not allowed in file names become '_', e.g. "Тест 5/6:
    // итог" with "xls" gives "Тест 5_6_ итог.xls".
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 ||
            std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    return name + "." + std::string(extension);
}

QString qtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Pairs of "caption|patterns".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString caption = parts[i];
        const int paren = caption.indexOf(QLatin1Char('('));
        // The caption's own bracketed patterns are replaced, so "Текст (*.txt)|*.txt;*.log"
        // becomes "Текст (*.txt *.log)".
        if (paren >= 0) caption = caption.left(paren).trimmed();
        out << caption + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

std::optional<std::string> QtFileDialogs::openFile(QWidget* parent, const FileDialogRequest& r) {
    StayOnTopGuard guard;
    const QString chosen =
        QFileDialog::getOpenFileName(parent, r.title, startFolder(r.folder), qtFilter(r.filter));
    if (chosen.isEmpty()) return std::nullopt;
    return textOf(chosen);
}

std::optional<std::string> QtFileDialogs::saveFile(QWidget* parent, const FileDialogRequest& r) {
    StayOnTopGuard guard;
    QFileDialog dialog(parent, r.title, startFolder(r.folder), qtFilter(r.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (!r.name.empty()) dialog.selectFile(startFolder(r.name));
    dialog.setFileMode(QFileDialog::AnyFile);
    QString suffix = r.defaultSuffix;
    // "*.xls" becomes "xls", the form Qt's default suffix takes.
    suffix.remove(QStringLiteral("*."));
    if (!suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
    // Cleared first, so a cancelled dialog leaves no filter behind.
    chosenFilter.clear();
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    chosenFilter = dialog.selectedNameFilter();
    return textOf(dialog.selectedFiles().front());
}

std::optional<std::string> QtFileDialogs::folder(QWidget* parent, const FileDialogRequest& r) {
    StayOnTopGuard guard;
    const QString chosen =
        QFileDialog::getExistingDirectory(parent, r.title, startFolder(r.folder));
    if (chosen.isEmpty()) return std::nullopt;
    return textOf(chosen);
}

}  // namespace quizora::srv
