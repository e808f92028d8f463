#pragma once
// Texts of other systems' banks (UTF-8, plain or HTML) turned into our
// question texts (Windows-1251 with our markup), remembering what could
// not be carried over so that the question's report can say so.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quizora::srv {

// How a Moodle text names a file embedded with it.
inline constexpr std::string_view kBankFileLink = "@@PLUGINFILE@@/";

// A picture decoded from a bank is at most this large.
inline constexpr std::size_t kMaxBankPictureBytes = 16u * 1024u * 1024u;

// Converts the texts of one question; collects its notes.
class BankText {
public:
    // Plain text: line breaks become "&#&".
    std::string plain(std::string_view utf8);
    // Plain text on one line (line breaks become spaces), for places
    // where "&#&" means something else (the sides of a matching pair).
    std::string oneLine(std::string_view utf8);
    // HTML: <b>, <i>, <u>, <sub>, <sup>, <tt> become our tags, <br> and
    // paragraphs line breaks; other tags are dropped (and noted), entities
    // decoded. The sources of <img> tags are added to images; when links
    // is given, a link to a file of the bank (kBankFileLink) is added to it
    // and its words left out of the text.
    std::string html(std::string_view utf8, std::vector<std::string>* images = nullptr,
                     bool singleLine = false, std::vector<std::string>* links = nullptr);

    // Markdown (as GIFT's [markdown] texts): emphasis, code, links and
    // headings become our markup or plain text, lists plain lines;
    // noted when anything was reduced.
    std::string markdown(std::string_view utf8, bool singleLine = false);

    // The notes collected so far, in Windows-1251.
    void addNotes(std::vector<std::string>& notes) const;

private:
    // UTF-8 to Windows-1251: characters the code page lacks become our
    // symbol names where markup has one, else "?" (noted).
    void append(std::string& out, std::string_view utf8);
    std::set<char32_t> m_missing;
    std::set<std::string> m_droppedTags;
    std::vector<std::string> m_linkedPictures;  // UTF-8
    bool m_brokenUtf8 = false;
    bool m_markdown = false;
};

// True when the bytes are valid UTF-8 (so a plain-text bank is UTF-8
// rather than Windows-1251).
bool isValidUtf8(std::string_view bytes);
// The bytes without a leading UTF-8 byte order mark.
std::string_view withoutBom(std::string_view bytes);

// What a plain-text bank (GIFT, Aiken) is written in when it carries no
// byte order mark. Latin-1 takes the bytes 0x80-0x9F as Windows-1252 has
// them (curly quotes, the euro sign), as files called Latin-1 mostly are.
enum class BankEncoding { Cp1251, Utf8, Latin1 };

// "cp1251", "utf-8", "latin1" (the --encoding values; a few usual spellings
// of each are taken too).
std::optional<BankEncoding> bankEncodingOfName(std::string_view name);

// A plain-text bank's bytes as UTF-8. A byte order mark (UTF-8, UTF-16 LE
// or BE) decides the encoding. Otherwise the text is read in the given
// encoding, or when none is given as UTF-8, else Windows-1251 when the
// bytes look like Russian text in it (no word mixes Latin and Cyrillic
// letters, which is how a Latin-1 file read as Windows-1251 shows). Text
// not valid in the encoding used (NUL and other control bytes included)
// gives false with the reason and its line in error (Windows-1251).
bool bankTextToUtf8(std::string_view bytes, std::optional<BankEncoding> assumed, std::string& utf8,
                    std::string& error);

// Base64 to bytes (whitespace allowed); false when malformed or over the
// limit.
bool decodeBase64(std::string_view text, std::string& out, std::size_t limit);

// A plain file name for a picture taken from a bank: the last part of the
// given name, only letters, digits, "-", "_" and "." kept, no leading dot,
// the extension that fits the picture's bytes. Empty when the bytes are no
// picture our stations show (BMP, JPEG, GIF, RTF) nor a PNG (which a
// teacher can convert).
std::string pictureFileName(std::string_view utf8Name, std::string_view bytes);
// "PNG", "BMP", "RTF", ... by the bytes' signature; "" when unknown.
std::string pictureKind(std::string_view bytes);
// A plain file name from a bank's name for a file: its last part, only
// letters, digits, "-" and "_", then ext ("file" + ext when nothing is left).
std::string mediaFileName(std::string_view utf8Name, std::string_view ext);
// A WAV sound by its signature.
bool isWave(std::string_view bytes);

}  // namespace quizora::srv
