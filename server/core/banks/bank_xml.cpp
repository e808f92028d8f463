#include "banks/bank_xml.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace quizora::srv {

void XmlDocFree::operator()(_xmlDoc* doc) const {
    xmlFreeDoc(doc);
}

XmlDocPtr parseBankXml(std::string_view bytes, std::string& error) {
    error.clear();
    if (bytes.size() > kBankXmlMaxBytes) {
        error = "file too large";
        return nullptr;
    }
    const int options = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;
    xmlDocPtr doc =
        xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options);
    if (doc == nullptr) {
        const xmlError* err = xmlGetLastError();
        error = err != nullptr && err->message != nullptr ? err->message : "not well-formed XML";
        return nullptr;
    }
    return XmlDocPtr(doc);
}

}  // namespace quizora::srv
