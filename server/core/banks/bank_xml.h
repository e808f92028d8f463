#pragma once
// libxml2 helpers for the bank formats: one safe way to parse outside XML
// and a few plain accessors for walking the tree.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace quizora::srv {

// A bank file larger than this is refused before parsing: even a large
// Moodle bank with pictures stays well below it.
inline constexpr std::size_t kBankXmlMaxBytes = 64u * 1024u * 1024u;

struct XmlDocFree {
    void operator()(_xmlDoc* doc) const;
};
using XmlDocPtr = std::unique_ptr<_xmlDoc, XmlDocFree>;

enum class BankXmlError { None, TooLarge, Entities, Malformed };

// Parses outside XML without network access, without loading external DTDs
// and without substituting entities. A document that declares entities is
// refused as soon as the declaration is met: no bank format needs them, and
// that stops an entity bomb before it grows. On failure returns null, sets
// why and puts a readable reason (English, from libxml2, with its line) in
// detail.
XmlDocPtr parseBankXml(std::string_view bytes, BankXmlError& why, std::string& detail);

// The root element of a document.
const _xmlNode* rootElement(const _xmlDoc* doc);
// Element children, all or those of one name.
std::vector<const _xmlNode*> childElements(const _xmlNode* node, std::string_view name = {});
// The first element child of that name, or null.
const _xmlNode* childElement(const _xmlNode* node, std::string_view name);
// The element's name.
std::string_view elementName(const _xmlNode* node);
// All text inside the element (UTF-8); "" for null.
std::string textOf(const _xmlNode* node);
// The text of child «name», or of «name»'s child «text» when it has one
// (Moodle's <name><text>..</text></name>).
std::string childText(const _xmlNode* node, std::string_view name);
// An attribute's value, or "" when absent.
std::string attribute(const _xmlNode* node, std::string_view name);

}  // namespace quizora::srv
