/*
 * Resolves a picture or sound field to the file a check should look for, and builds the
 * message-box texts of those checks. resolveMediaName trims the field, and a leading '$' makes it
 * a variable whose values come from the question's variables section. mediaExists and mediaPath
 * test names against the test folder. sameFolder tells whether a chosen file lies outside that
 * folder, the case copyWarningMessage announces.
 */
#include "editor/media_check.h"

#include <filesystem>
#include <system_error>

#include "cp1251.h"
#include "disk_path.h"
#include "file_util.h"
#include "media_staging.h"
#include "quest.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// Messages name the folder without its trailing separator.
std::string_view folderForMessage(const std::string& testDir) {
    // Strips every trailing '/' but keeps at least one character: "/tests/t1/" becomes
    // "/tests/t1", while "/" and "//" both give "/".
    std::string_view dir = testDir;
    while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
    return dir;
}

std::string notFound(std::string_view before, std::string_view name, const std::string& testDir) {
    return std::string(before) + std::string(name) + std::string("' не найден в каталоге '"_cp) +
           std::string(folderForMessage(testDir)) + "'.";
}

}  // namespace

MediaName resolveMediaName(std::string_view field, std::string_view questionText,
                           const std::string& testDir) {
    MediaName media;
    media.field = trim(field);
    // A field without a leading '$' is taken as the file name itself, so an empty field gives an
    // empty name.
    if (!startsWith(media.field, "$")) {
        media.name = media.field;
        return media;
    }
    media.variable = true;
    auto values = findVariableValues(variablesSection(questionText), media.field);
    // No definition was found, so the result is flagged undefined and name stays empty.
    if (!values) {
        media.undefined = true;
        return media;
    }
    if (values->empty()) {
        media.name = "???";
        return media;
    }
    media.name = values->front();
    // Example: values "a.jpg" and "b.jpg" with only a.jpg in the folder. name starts as a.jpg, the
    // loop reaches b.jpg and takes it, and the check then reports the missing file. If both files
    // exist, name stays a.jpg.
    for (const std::string& value : *values)
        if (!mediaExists(testDir, value)) {
            media.name = value;
            break;
        }
    return media;
}

bool mediaExists(const std::string& testDir, std::string_view name) {
    // A name failing isPlainMediaName is reported absent without asking the disk.
    return isPlainMediaName(name) && fileExists(mediaPath(testDir, name));
}

std::string mediaPath(const std::string& testDir, std::string_view name) {
    return withSlash(testDir) + std::string(name);
}

bool isRtfPicture(std::string_view name) {
    // Compared after cp1251Lower, so ".RTF" and ".Rtf" count too.
    return endsWith(cp1251Lower(name), ".rtf");
}

bool sameFolder(const std::string& a, const std::string& b) {
    std::error_code ec;
    // When equivalent reports an error, the texts are compared instead, each with a trailing
    // separator. In that case a difference in letter case makes them different folders.
    bool same = std::filesystem::equivalent(diskPath(a), diskPath(b), ec);
    if (!ec) return same;
    return withSlash(a) == withSlash(b);
}

std::string undefinedVariableMessage(std::string_view variable) {
    return std::string("Не найдено значение переменной '"_cp) + std::string(variable) +
           std::string("' в тексте вопроса."_cp);
}

std::string missingRtfMessage(std::string_view name, const std::string& testDir) {
    return notFound("Файл '"_cp, name, testDir);
}

std::string missingPictureMessage(std::string_view name, const std::string& testDir) {
    return notFound("Рисунок '"_cp, name, testDir);
}

std::string missingSoundMessage(std::string_view name, const std::string& testDir) {
    return notFound("Звуковой файл '"_cp, name, testDir);
}

std::string_view noSoundNameMessage() {
    return "Имя звукового файла не задано."_cp;
}

// Quotes the full path, not a name and a folder, because the viewer is given a path.
std::string magnifyMissingMessage(std::string_view path) {
    return std::string("Не удалось найти файл '"_cp) + std::string(path) + "'.";
}

std::string copyWarningMessage(std::string_view name, const std::string& testDir) {
    return std::string("Файл '"_cp) + std::string(name) +
           std::string("' будет скопирован в каталог '"_cp) + testDir +
           std::string("', поскольку он выбран из другого каталога."_cp);
}

}  // namespace quizora::srv
