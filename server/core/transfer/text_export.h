#pragma once
// Tests leave the system in two open formats: a line-oriented text file
// with dot keywords (read back by the importer) and an XML file. A test's
// pictures and sounds travel in a folder beside the exported file.

#include <string>
#include <string_view>
#include <vector>

#include "messages.h"
#include "quest.h"

namespace quizora::srv {

// Names of the question kinds in both formats, by kind value.
std::string_view kindName(int kind);
// The kind of an exactly spelled name; any other name is kind 0.
int kindOfName(std::string_view name);

// "dir/name.ext" -> "dir/name_files": the folder of the file's media.
std::string mediaFolderOf(const std::string& file);

enum class ExportFormat { Text, Xml, WebPage, Sql };
// By extension, in lower case: ".xml", ".htm"/".html", ".sql"; anything
// else is the text format.
ExportFormat exportFormatOf(std::string_view file);

// SQL is not a format this system writes.
std::string sqlNotOfferedMessage();

// What the export writes about the test as a whole.
struct ExportHeader {
    std::string title;
    int selected = 0;  // questions to ask
    int minutes = 0;
};

// The files' contents, CR LF lines, for questions whose media names are
// already as they are to be written.
std::string formatTextExport(const ExportHeader& header, const std::vector<TQuest>& questions);
std::string formatXmlExport(const ExportHeader& header, const std::vector<TQuest>& questions);

// Writes a text or XML export of session lines ("test directory|scrambled
// question line"; group marker lines are passed over) to file, fills the
// media folder and, when asked, shows the success box. In a multi-test the
// media names get the prefix "0_", "1_", ... by test directory in order of
// first appearance. A media name with a folder part is neither copied nor
// written. False, after an error box, when the file cannot be written.
bool exportTest(const std::string& file, ExportFormat format, const ExportHeader& header,
                const std::vector<std::string>& lines, bool multiTest, Messages& messages,
                bool showSuccess = true);

}  // namespace quizora::srv
