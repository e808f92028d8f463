/*
 * Maps RTF control-word names to the RtfWord values the reader switches on, and names the
 * destinations whose groups the reader discards whole. The names sit in a constant array that
 * becomes a hash map from name to word on first use. Any name not listed comes back as
 * RtfWord::Unknown, which the reader ignores. The map's keys view the array's string literals,
 * which live as long as the program, so they never dangle. isSkippedDestination is a plain switch
 * that needs no setup; the reader asks it only after its own destination words (font table, colour
 * table, field results, shapes) have had their turn.
 */
#include "rtf_keywords.h"

#include <unordered_map>

namespace quizora {

namespace {

// One name and its word. The name views a string literal, so the whole table can be constexpr and
// needs no construction at run time.
struct Entry {
    // Exactly the text between the backslash and the parameter, as the tokenizer hands it over;
    // the lookup compares bytes exactly.
    std::string_view name;
    RtfWord word;
};

// The names are in alphabetical order only for the reader's eye: lookup goes through a hash map,
// so order plays no part. A new word needs both an entry here and its enumerator. A name given
// twice keeps its first entry, since emplace does not overwrite. "do", "private" and "template"
// map to enumerators with a trailing underscore because those names are C++ keywords.
constexpr Entry kWords[] = {
    {"aftncn", RtfWord::aftncn},
    {"aftnsep", RtfWord::aftnsep},
    {"aftnsepc", RtfWord::aftnsepc},
    {"annotation", RtfWord::annotation},
    {"ansicpg", RtfWord::ansicpg},
    {"atnauthor", RtfWord::atnauthor},
    {"atnid", RtfWord::atnid},
    {"b", RtfWord::b},
    {"bkmkend", RtfWord::bkmkend},
    {"bkmkstart", RtfWord::bkmkstart},
    {"blue", RtfWord::blue},
    {"bullet", RtfWord::bullet},
    {"cb", RtfWord::cb},
    {"cell", RtfWord::cell},
    {"cellx", RtfWord::cellx},
    {"cf", RtfWord::cf},
    {"chcbpat", RtfWord::chcbpat},
    {"clcbpat", RtfWord::clcbpat},
    {"clmgf", RtfWord::clmgf},
    {"clmrg", RtfWord::clmrg},
    {"clvmgf", RtfWord::clvmgf},
    {"clvmrg", RtfWord::clvmrg},
    {"colortbl", RtfWord::colortbl},
    {"cpg", RtfWord::cpg},
    {"datafield", RtfWord::datafield},
    {"deff", RtfWord::deff},
    {"dibitmap", RtfWord::dibitmap},
    {"dn", RtfWord::dn},
    {"do", RtfWord::do_},
    {"docvar", RtfWord::docvar},
    {"emdash", RtfWord::emdash},
    {"emfblip", RtfWord::emfblip},
    {"emspace", RtfWord::emspace},
    {"endash", RtfWord::endash},
    {"enspace", RtfWord::enspace},
    {"f", RtfWord::f},
    {"falt", RtfWord::falt},
    {"fchars", RtfWord::fchars},
    {"fcharset", RtfWord::fcharset},
    {"fdecor", RtfWord::fdecor},
    {"fi", RtfWord::fi},
    {"filetbl", RtfWord::filetbl},
    {"fldinst", RtfWord::fldinst},
    {"fldrslt", RtfWord::fldrslt},
    {"fmodern", RtfWord::fmodern},
    {"fname", RtfWord::fname},
    {"fonttbl", RtfWord::fonttbl},
    {"footer", RtfWord::footer},
    {"footerf", RtfWord::footerf},
    {"footerl", RtfWord::footerl},
    {"footerr", RtfWord::footerr},
    {"footnote", RtfWord::footnote},
    {"froman", RtfWord::froman},
    {"fs", RtfWord::fs},
    {"fscript", RtfWord::fscript},
    {"fswiss", RtfWord::fswiss},
    {"ftncn", RtfWord::ftncn},
    {"ftnsep", RtfWord::ftnsep},
    {"ftnsepc", RtfWord::ftnsepc},
    {"green", RtfWord::green},
    {"header", RtfWord::header},
    {"headerf", RtfWord::headerf},
    {"headerl", RtfWord::headerl},
    {"headerr", RtfWord::headerr},
    {"highlight", RtfWord::highlight},
    {"i", RtfWord::i},
    {"info", RtfWord::info},
    {"intbl", RtfWord::intbl},
    {"itap", RtfWord::itap},
    {"jpegblip", RtfWord::jpegblip},
    {"lchars", RtfWord::lchars},
    {"ldblquote", RtfWord::ldblquote},
    {"li", RtfWord::li},
    {"lin", RtfWord::lin},
    {"line", RtfWord::line},
    {"listoverridetable", RtfWord::listoverridetable},
    {"listtable", RtfWord::listtable},
    {"lquote", RtfWord::lquote},
    {"mac", RtfWord::mac},
    {"macpict", RtfWord::macpict},
    {"nestcell", RtfWord::nestcell},
    {"nestrow", RtfWord::nestrow},
    {"nesttableprops", RtfWord::nesttableprops},
    {"nonesttables", RtfWord::nonesttables},
    {"nonshppict", RtfWord::nonshppict},
    {"nosupersub", RtfWord::nosupersub},
    {"objclass", RtfWord::objclass},
    {"objdata", RtfWord::objdata},
    {"page", RtfWord::page},
    {"par", RtfWord::par},
    {"pard", RtfWord::pard},
    {"pc", RtfWord::pc},
    {"pca", RtfWord::pca},
    {"pgdsctbl", RtfWord::pgdsctbl},
    {"pich", RtfWord::pich},
    {"pichgoal", RtfWord::pichgoal},
    {"picscalex", RtfWord::picscalex},
    {"picscaley", RtfWord::picscaley},
    {"pict", RtfWord::pict},
    {"picw", RtfWord::picw},
    {"picwgoal", RtfWord::picwgoal},
    {"plain", RtfWord::plain},
    {"pmmetafile", RtfWord::pmmetafile},
    {"pn", RtfWord::pn},
    {"pngblip", RtfWord::pngblip},
    {"private", RtfWord::private_},
    {"qc", RtfWord::qc},
    {"qd", RtfWord::qd},
    {"qj", RtfWord::qj},
    {"ql", RtfWord::ql},
    {"qmspace", RtfWord::qmspace},
    {"qr", RtfWord::qr},
    {"rdblquote", RtfWord::rdblquote},
    {"red", RtfWord::red},
    {"result", RtfWord::result},
    {"revtbl", RtfWord::revtbl},
    {"ri", RtfWord::ri},
    {"rin", RtfWord::rin},
    {"row", RtfWord::row},
    {"rquote", RtfWord::rquote},
    {"rsidtbl", RtfWord::rsidtbl},
    {"rxe", RtfWord::rxe},
    {"sa", RtfWord::sa},
    {"sb", RtfWord::sb},
    {"sect", RtfWord::sect},
    {"shp", RtfWord::shp},
    {"shpinst", RtfWord::shpinst},
    {"shppict", RtfWord::shppict},
    {"shprslt", RtfWord::shprslt},
    {"shptxt", RtfWord::shptxt},
    {"sl", RtfWord::sl},
    {"slmult", RtfWord::slmult},
    {"strike", RtfWord::strike},
    {"striked", RtfWord::striked},
    {"stylesheet", RtfWord::stylesheet},
    {"sub", RtfWord::sub},
    {"super", RtfWord::super},
    {"tab", RtfWord::tab},
    {"tc", RtfWord::tc},
    {"template", RtfWord::template_},
    {"trowd", RtfWord::trowd},
    {"trqc", RtfWord::trqc},
    {"trql", RtfWord::trql},
    {"trqr", RtfWord::trqr},
    {"txe", RtfWord::txe},
    {"u", RtfWord::u},
    {"uc", RtfWord::uc},
    {"ul", RtfWord::ul},
    {"uld", RtfWord::uld},
    {"uldash", RtfWord::uldash},
    {"uldashd", RtfWord::uldashd},
    {"uldashdd", RtfWord::uldashdd},
    {"uldb", RtfWord::uldb},
    {"ulnone", RtfWord::ulnone},
    {"ulth", RtfWord::ulth},
    {"ulw", RtfWord::ulw},
    {"ulwave", RtfWord::ulwave},
    {"up", RtfWord::up},
    {"v", RtfWord::v},
    {"wbitmap", RtfWord::wbitmap},
    {"wmetafile", RtfWord::wmetafile},
    {"xe", RtfWord::xe},
    {"xmlnstbl", RtfWord::xmlnstbl},
    {"zwj", RtfWord::zwj},
    {"zwnj", RtfWord::zwnj},
};

}  // namespace

// Looks a control word up by name. The match is exact and case-sensitive, so "B" is Unknown while
// "b" is bold.
RtfWord rtfWordOf(std::string_view word) {
    // Built once, on the first call. C++ runs the initialiser of a function-local static exactly
    // once, even when several threads call at the same time.
    static const std::unordered_map<std::string_view, RtfWord> table = [] {
        std::unordered_map<std::string_view, RtfWord> t;
        // Reserving room for twice the entries gives the map more buckets than it needs, so
        // lookups rarely walk a chain.
        t.reserve(std::size(kWords) * 2);
        for (const Entry& e : kWords) t.emplace(e.name, e.word);
        return t;
    }();
    const auto it = table.find(word);
    // Unknown stands for every name not in the table, the empty name included.
    return it == table.end() ? RtfWord::Unknown : it->second;
}

// True for destinations whose whole group is thrown away: metadata, headers and footers, footnotes
// and their separators, field instructions, index and contents entries, list and revision tables,
// embedded objects, annotations, bookmarks, document variables and similar tables. A word listed
// here sets its group's destination to Skip, and every group nested in it inherits that, so
// nothing inside reaches the document.
bool isSkippedDestination(RtfWord word) {
    switch (word) {
        case RtfWord::stylesheet:
        case RtfWord::info:
        case RtfWord::header:
        case RtfWord::headerl:
        case RtfWord::headerr:
        case RtfWord::headerf:
        case RtfWord::footer:
        case RtfWord::footerl:
        case RtfWord::footerr:
        case RtfWord::footerf:
        case RtfWord::footnote:
        // A field's instruction is code, not text; its result (fldrslt) is read as text elsewhere,
        // so the reader shows what the field displayed.
        case RtfWord::fldinst:
        case RtfWord::xe:
        case RtfWord::tc:
        case RtfWord::txe:
        case RtfWord::rxe:
        case RtfWord::pn:
        case RtfWord::listtable:
        case RtfWord::listoverridetable:
        case RtfWord::revtbl:
        case RtfWord::rsidtbl:
        case RtfWord::filetbl:
        // The fallback of a picture that the starred shppict group already shows; reading both
        // would show the picture twice.
        case RtfWord::nonshppict:
        case RtfWord::objdata:
        case RtfWord::objclass:
        case RtfWord::template_:
        case RtfWord::private_:
        case RtfWord::annotation:
        case RtfWord::atnid:
        case RtfWord::atnauthor:
        case RtfWord::ftnsep:
        case RtfWord::ftnsepc:
        case RtfWord::ftncn:
        case RtfWord::aftnsep:
        case RtfWord::aftnsepc:
        case RtfWord::aftncn:
        // The enumerator for the "do" word: drawing objects have no place in the document built
        // here.
        case RtfWord::do_:
        case RtfWord::bkmkstart:
        case RtfWord::bkmkend:
        case RtfWord::datafield:
        case RtfWord::docvar:
        case RtfWord::pgdsctbl:
        case RtfWord::fchars:
        case RtfWord::lchars:
        case RtfWord::xmlnstbl:
        case RtfWord::nonesttables:
            return true;
        default:
            return false;
    }
}

}  // namespace quizora
