#pragma once
// The open, save and folder dialogs of the server's windows behind one
// interface, so that window tests answer them without a screen. Paths come
// back as the system holds them: Windows-1251 text (see disk_path.h).

#include <QString>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace quizora::srv {

struct FileDialogRequest {
    QString title;
    std::string folder;  // where the dialog starts; text form
    std::string name;    // the file name a save dialog proposes; text form
    QString filter;      // "Name (*.ext)|*.ext|..." as the texts give it
    QString defaultSuffix;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual std::optional<std::string> openFile(QWidget* parent, const FileDialogRequest& r) = 0;
    // Asks before overwriting an existing file.
    virtual std::optional<std::string> saveFile(QWidget* parent, const FileDialogRequest& r) = 0;
    // The chosen folder without a trailing "/".
    virtual std::optional<std::string> folder(QWidget* parent, const FileDialogRequest& r) = 0;

    // The filter chosen in the last save dialog, in Qt's form ("Moodle XML
    // (*.xml)"); empty when not known. Two formats may share an extension.
    QString chosenFilter;
};

class QtFileDialogs : public FileDialogs {
public:
    std::optional<std::string> openFile(QWidget* parent, const FileDialogRequest& r) override;
    std::optional<std::string> saveFile(QWidget* parent, const FileDialogRequest& r) override;
    std::optional<std::string> folder(QWidget* parent, const FileDialogRequest& r) override;
};

// Answers from a script, in order; an empty answer or an empty script is a
// cancelled dialog. Remembers every request.
class ScriptedFileDialogs : public FileDialogs {
public:
    std::optional<std::string> openFile(QWidget*, const FileDialogRequest& r) override {
        return next(r);
    }
    std::optional<std::string> saveFile(QWidget*, const FileDialogRequest& r) override {
        return next(r);
    }
    std::optional<std::string> folder(QWidget*, const FileDialogRequest& r) override {
        return next(r);
    }

    std::deque<std::string> answers;
    // The filter each answer was given with, in order; none: empty.
    std::deque<QString> filters;
    std::deque<FileDialogRequest> requests;

private:
    std::optional<std::string> next(const FileDialogRequest& r) {
        requests.push_back(r);
        chosenFilter.clear();
        if (!filters.empty()) {
            chosenFilter = filters.front();
            filters.pop_front();
        }
        if (answers.empty()) return std::nullopt;
        std::string a = std::move(answers.front());
        answers.pop_front();
        if (a.empty()) return std::nullopt;
        return a;
    }
};

// The user's documents folder (the home folder where there is none), text
// form, with a trailing "/".
std::string documentsFolder();
// Where a dialog starts: `last` (the folder the window used last) when it
// is an existing folder, otherwise the documents folder; never the hidden
// data folder nor wherever the program was started from.
std::string dialogFolder(const std::string& last);
// A file name from a title (text form): characters a file name cannot hold
// become "_"; "Результаты" for a blank title.
std::string proposedFileName(const std::string& title, std::string_view extension);

// "Веб-страницы (*.htm)|*.htm|Все файлы (*.*)|*.*" -> Qt's ";;" form.
QString qtFilter(const QString& filter);

}  // namespace quizora::srv
