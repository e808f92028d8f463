#pragma once
// A test saved as a self-checking web page: one UTF-8 page, the questions
// with their answers judged in the browser by the page's script, and a
// companion folder with the style sheet, the script, the icon and copies of
// the questions' pictures and sounds. Right answers travel only as the
// choice flags and as answer digests.

#include <string>
#include <string_view>
#include <vector>

#include "messages.h"
#include "random_source.h"

namespace quizora::srv {

// Where the page finds its companions; an empty path means "write the file
// into the page's own folder".
struct WebExportPaths {
    std::string styleSheet;
    std::string script;
    std::string pictures;  // the icon's folder
};

enum class ShowWrongAnswers { Yes, No, Ask };

// Asked with Yes, No and Cancel before a page or a series of pages is saved.
std::string_view showWrongQuestion();

struct WebExportRequest {
    std::string fileName;  // the page, e.g. ".../name.htm"
    // dir + "|" + the question line as stored (scrambled).
    std::vector<std::string> questions;
    std::string title;  // Windows-1251; "<br/>" allowed as a line break
    ShowWrongAnswers showWrong = ShowWrongAnswers::Ask;
    WebExportPaths paths;
    // Questions from several tests: media copies get a "k_" prefix per test.
    bool multiTest = false;
    // Batch export says nothing after a successful save.
    bool reportSaved = true;
    // Year in the footer; 0 takes the current one.
    int year = 0;
    // The product's site (the server setting HomePage); the header and the
    // footer link to it only when it is a web address, and empty means no
    // link at all.
    std::string homePage;
};

enum class WebExportResult { Saved, Cancelled, Failed };

WebExportResult saveWebPage(const WebExportRequest& request, Messages& messages,
                            RandomSource& random);

// The page text before the UTF-8 conversion, without writing anything;
// copies is filled with (source, target name) of every picture and sound.
struct MediaCopy {
    std::string source;  // in its test directory
    std::string target;  // name inside the media folder
};
std::string buildWebPage(const WebExportRequest& request, bool showWrong,
                         std::string_view mediaFolder, RandomSource& random,
                         std::vector<MediaCopy>* copies);

// The address a page may link to: the setting when it is an http or https
// address with a host and without blanks, quotes or angle brackets, else "".
std::string webLinkAddress(std::string_view setting);

// The page's "code" letter of a question kind; '?' for an unknown kind.
char webKindLetter(int kind);

// The media folder's name for a page: "name_files" for ".../name.htm".
std::string webMediaFolderName(std::string_view fileName);

// The companion files the program carries.
std::string_view webScript();
std::string_view webStyleSheet();
std::string_view webIcon();

}  // namespace quizora::srv
