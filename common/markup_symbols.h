/*
 * Holds the table that the rich-text symbol pass looks names up in: each row pairs a markup name
 * with the rich-text sequence put in its place. kMaxSymbolName bounds how far that pass looks for
 * the closing ';'. The pass takes the text from a '&' to the first ';' after it and compares it
 * whole with each name. So a name is found only when written exactly, and a longer candidate is
 * never looked at.
 */
#pragma once
// The named symbols of the question markup with their rich-text forms, in
// the order the rich-text rendering tries them. Shared by the renderings.

#include <array>
#include <string_view>

namespace quizora::markup {

struct SymbolDef {
    // Includes the leading '&' and the trailing ';'. Rows that switch to the symbol font end with
    // "\." and a space: the font in force before the name comes back, and the space ends that
    // control word before the following text.
    std::string_view name;
    // "\@" stands for the symbol font switch, "\." for the font switch in
    // force where the name stood.
    std::string_view rtf;
};

// Rows without "\@" stay in the current font and so need no "\.". The "\lang1033 … \lang1049" rows
// set a language around the symbol, then return to the default language the header sets. "&lbr;"
// is replaced after the tag pass, so its bracket is never read as the start of a tag.
inline constexpr std::array<SymbolDef, 63> kSymbols{{
    {"&not;", "\\'ac"},
    {"&and;", "\\@\\'d9\\. "},
    {"&or;", "\\@\\'da\\. "},
    {"&xor;", "\\@\\'c5\\. "},
    {"&middot;", "\\@\\'d7\\. "},
    {"&le;", "\\@\\'a3\\. "},
    {"&ge;", "\\@\\'b3\\. "},
    {"&times;", "\\@\\'b4\\. "},
    {"&copy;", "\\'a9"},
    {"&forall;", "\\@\\'22\\. "},
    {"&exist;", "\\@\\'24\\. "},
    {"&infin;", "\\@\\'a5\\. "},
    {"&mdash;", "\\lang1033\\@\\emdash\\lang1049\\. "},
    {"&bull;", "\\bullet "},
    {"&harr;", "\\@\\'ab\\. "},
    {"&larr;", "\\@\\'ac\\. "},
    {"&uarr;", "\\@\\'ad\\. "},
    {"&rarr;", "\\@\\'ae\\. "},
    {"&darr;", "\\@\\'af\\. "},
    {"&hArr;", "\\@\\'db\\. "},
    {"&lArr;", "\\@\\'dc\\. "},
    {"&uArr;", "\\@\\'dd\\. "},
    {"&rArr;", "\\@\\'de\\. "},
    {"&dArr;", "\\@\\'df\\. "},
    {"&equiv;", "\\@\\'ba\\. "},
    {"&deg;", "\\@\\'b0\\. "},
    {"&pm;", "\\@\\'b1\\. "},
    {"&empty;", "\\@\\'c6\\. "},
    {"&ne;", "\\lang1033\\@\\'b9\\lang1049\\. "},
    {"&approx;", "\\@\\'bb\\. "},
    {"&in;", "\\@\\'ce\\. "},
    {"&notin;", "\\@\\'cf\\. "},
    {"&alpha;", "\\lang1033\\@ a\\lang1049\\. "},
    {"&beta;", "\\lang1033\\@ b\\lang1049\\. "},
    {"&gamma;", "\\lang1033\\@ g\\lang1049\\. "},
    {"&delta;", "\\lang1033\\@ d\\lang1049\\. "},
    {"&epsilon;", "\\lang1033\\@ e\\lang1049\\. "},
    {"&eta;", "\\lang1033\\@ h\\lang1049\\. "},
    {"&phi;", "\\lang1033\\@ j\\lang1049\\. "},
    {"&lambda;", "\\lang1033\\@ l\\lang1049\\. "},
    {"&mu;", "\\lang1033\\@ m\\lang1049\\. "},
    {"&nu;", "\\lang1033\\@ n\\lang1049\\. "},
    {"&pi;", "\\lang1033\\@ p\\lang1049\\. "},
    {"&theta;", "\\lang1033\\@ q\\lang1049\\. "},
    {"&rho;", "\\lang1033\\@ r\\lang1049\\. "},
    {"&sigma;", "\\lang1033\\@ s\\lang1049\\. "},
    {"&tau;", "\\lang1033\\@ t\\lang1049\\. "},
    {"&omega;", "\\lang1033\\@ w\\lang1049\\. "},
    {"&psi;", "\\lang1033\\@ y\\lang1049\\. "},
    {"&kappa;", "\\lang1033\\@ k\\lang1049\\. "},
    {"&chi;", "\\lang1033\\@ c\\lang1049\\. "},
    {"&xi;", "\\lang1033\\@ x\\lang1049\\. "},
    {"&zeta;", "\\lang1033\\@ z\\lang1049\\. "},
    {"&thetasym;", "\\lang1033\\@ J\\lang1049\\. "},
    {"&Delta;", "\\lang1033\\@ D\\lang1049\\. "},
    {"&Theta;", "\\lang1033\\@ Q\\lang1049\\. "},
    {"&Sigma;", "\\lang1033\\@ S\\lang1049\\. "},
    {"&Lambda;", "\\lang1033\\@ L\\lang1049\\. "},
    {"&Phi;", "\\lang1033\\@ F\\lang1049\\. "},
    {"&Psi;", "\\lang1033\\@ Y\\lang1049\\. "},
    {"&Omega;", "\\lang1033\\@ W\\lang1049\\. "},
    {"&Xi;", "\\lang1033\\@ X\\lang1049\\. "},
    {"&lbr;", "["},
}};

// Longest name, "&thetasym;".
inline constexpr std::size_t kMaxSymbolName = 10;

}  // namespace quizora::markup
