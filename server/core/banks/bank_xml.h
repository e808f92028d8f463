#pragma once
// libxml2 helpers for the bank formats: one safe way to parse outside XML.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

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

// Parses outside XML without network access, without loading external DTDs
// and without substituting entities, so libxml2's own limits stop an entity
// bomb. On failure returns null and sets error to a readable reason.
XmlDocPtr parseBankXml(std::string_view bytes, std::string& error);

}  // namespace quizora::srv
