/*
 * Parses bank XML with libxml2 under strict rules and offers small accessors for walking the
 * resulting tree. parseBankXml creates a memory parser context and hooks entity declarations, so
 * the first one sets a flag (reached through the context's _private pointer) and stops the parse.
 * It also silences libxml2's default error output and reads the failure reason from the context's
 * last error instead. The returned document is owned by XmlDocPtr, whose deleter frees it. The
 * accessors take raw nodes from that document and accept null, returning empty results, so lookups
 * can be chained without checks.
 */
#include "banks/bank_xml.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>

namespace quizora::srv {

namespace {

// Stops the parser at the first entity declaration.
void refuseEntity(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    // The context's _private points at the flag parseBankXml set up before parsing. Setting it is
    // what makes parseBankXml report Entities rather than Malformed, whatever state the parser is
    // left in.
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    *static_cast<bool*>(ctxt->_private) = true;
    xmlStopParser(ctxt);
}

// libxml2 reports errors to stderr by default; the reason is taken from
// the context instead.
void quiet(void*, const char*, ...) {}

}  // namespace

void XmlDocFree::operator()(_xmlDoc* doc) const {
    xmlFreeDoc(doc);
}

XmlDocPtr parseBankXml(std::string_view bytes, BankXmlError& why, std::string& detail) {
    why = BankXmlError::None;
    detail.clear();
    // libxml2 takes the length as an int, so the INT_MAX test keeps the cast below from losing
    // bytes.
    if (bytes.size() > kBankXmlMaxBytes || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        why = BankXmlError::TooLarge;
        return nullptr;
    }
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
    if (ctxt == nullptr) {
        why = BankXmlError::Malformed;
        detail = "out of memory";
        return nullptr;
    }
    // The flag lives in this stack frame and refuseEntity writes it through _private. The context
    // is freed before returning, so the pointer never outlives the flag.
    bool entities = false;
    ctxt->_private = &entities;
    // NONET keeps the parser off the network, and NOCDATA turns CDATA sections into plain text
    // nodes. No option here substitutes entities or loads a DTD.
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_COMPACT);
    // These handlers go into the context's own SAX table after the options are applied. serror is
    // cleared so that only the quiet handlers are left to report.
    ctxt->sax->entityDecl = refuseEntity;
    ctxt->sax->error = quiet;
    ctxt->sax->warning = quiet;
    ctxt->sax->fatalError = quiet;
    ctxt->sax->serror = nullptr;
    xmlParseDocument(ctxt);
    // The document is taken into the owning pointer at once, so every path below frees it unless
    // it is returned.
    XmlDocPtr doc(ctxt->myDoc);
    // A parse stopped at an entity declaration may still leave a partial document; the entities
    // flag refuses it regardless.
    const bool ok = ctxt->wellFormed != 0 && !entities && doc != nullptr;
    if (!ok) {
        doc.reset();
        if (entities) {
            why = BankXmlError::Entities;
        } else {
            why = BankXmlError::Malformed;
            const xmlError& err = ctxt->lastError;
            std::string message = err.message != nullptr ? err.message : "not well-formed";
            while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
                message.pop_back();
            detail = "line " + std::to_string(err.line) + ": " + message;
        }
    }
    // myDoc is cleared so the context keeps no pointer to the document that doc now owns or has
    // already freed.
    ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt);
    return doc;
}

const _xmlNode* rootElement(const _xmlDoc* doc) {
    return doc == nullptr ? nullptr : xmlDocGetRootElement(doc);
}

std::string_view elementName(const _xmlNode* node) {
    return node == nullptr ? std::string_view()
                           : std::string_view(reinterpret_cast<const char*>(node->name));
}

// An empty name matches every element. Text, comment and other non-element children are skipped,
// and the result keeps document order.
std::vector<const _xmlNode*> childElements(const _xmlNode* node, std::string_view name) {
    std::vector<const _xmlNode*> out;
    if (node == nullptr) return out;
    for (const xmlNode* c = node->children; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE && (name.empty() || elementName(c) == name))
            out.push_back(c);
    return out;
}

const _xmlNode* childElement(const _xmlNode* node, std::string_view name) {
    if (node == nullptr) return nullptr;
    for (const xmlNode* c = node->children; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE && elementName(c) == name) return c;
    return nullptr;
}

namespace {

// Text and CDATA children are appended in document order and child elements are descended into, so
// <a>x<b>y</b>z</a> gives "xyz". Comments and processing instructions add nothing.
void collectText(const xmlNode* node, std::string& out) {
    for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            if (c->content != nullptr) out += reinterpret_cast<const char*>(c->content);
        } else if (c->type == XML_ELEMENT_NODE) {
            collectText(c, out);
        }
    }
}

}  // namespace

std::string textOf(const _xmlNode* node) {
    std::string out;
    if (node != nullptr) collectText(node, out);
    return out;
}

// For Moodle's <name><text>Q1</text></name> this returns "Q1". Without a <text> child it returns
// all the text inside <name>.
std::string childText(const _xmlNode* node, std::string_view name) {
    const xmlNode* c = childElement(node, name);
    if (c == nullptr) return {};
    const xmlNode* text = childElement(c, "text");
    return textOf(text != nullptr ? text : c);
}

// The name is copied so it is NUL-terminated for libxml2. xmlGetProp returns a copy owned by the
// caller, which is freed once copied into the string. An absent attribute and an empty one both
// give "".
std::string attribute(const _xmlNode* node, std::string_view name) {
    if (node == nullptr) return {};
    const std::string n(name);
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(n.c_str()));
    if (value == nullptr) return {};
    std::string out(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return out;
}

}  // namespace quizora::srv
