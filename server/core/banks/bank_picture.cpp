#include "banks/bank_picture.h"

#include "banks/bank_mapping.h"
#include "banks/bank_text.h"
#include "banks/png_to_bmp.h"
#include "cp1251.h"
#include "media_staging.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// The extensions a picture of the kind may carry.
bool extensionFits(std::string_view name, std::string_view kind) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string ext = cp1251Lower(name.substr(dot));
    if (kind == "JPEG") return ext == ".jpg" || ext == ".jpeg";
    if (kind == "GIF") return ext == ".gif";
    if (kind == "BMP") return ext == ".bmp";
    if (kind == "RTF") return ext == ".rtf";
    return false;
}

}  // namespace

void takeBankPicture(std::string_view utf8Name, std::string bytes, BankQuestion& out,
                     bool keepName) {
    const std::string shown = quoted(utf8ToCp1251(utf8Name));
    const std::string kind = pictureKind(bytes);
    if (kind == "PNG") {
        // The usual picture format of other systems; our stations take BMP.
        if (auto bmp = pngToBmp(bytes)) {
            out.quest.Picture = mediaFileName(utf8Name, ".bmp");
            out.media.push_back({out.quest.Picture, std::move(*bmp)});
            out.notes.push_back(std::string("рисунок "_cp) + shown +
                                std::string(" в формате PNG преобразован в BMP"_cp));
            return;
        }
    }
    const std::string ownName = utf8ToCp1251(utf8Name.substr(utf8Name.find_last_of("/\\") + 1));
    if (keepName && isPlainMediaName(ownName) && ownName.find('?') == std::string::npos &&
        extensionFits(ownName, kind)) {
        out.quest.Picture = ownName;
        out.media.push_back({ownName, std::move(bytes)});
        return;
    }
    const std::string name = pictureFileName(utf8Name, bytes);
    if (name.empty() || kind == "PNG") {
        // A picture the stations cannot show is kept for the teacher to
        // convert, but not given to the question.
        if (!name.empty()) out.media.push_back({name, std::move(bytes)});
        out.notes.push_back(std::string("рисунок "_cp) + shown + std::string(" в формате "_cp) +
                            (kind.empty() ? std::string("неизвестном"_cp) : kind) +
                            (name.empty() ? std::string(" не перенесён"_cp)
                                          : std::string(" сохранён в папке теста как "_cp) + name +
                                                std::string(", но вопросу не назначен"_cp)) +
                            std::string(": станции показывают BMP, JPEG, GIF и RTF"_cp));
        return;
    }
    // A name that claims another format is what a station would trip on.
    if (ownName.find('.') != std::string::npos && !extensionFits(ownName, kind))
        out.notes.push_back(std::string("рисунок "_cp) + shown + std::string(" — на деле "_cp) +
                            kind + std::string(", сохранён как "_cp) + name);
    out.quest.Picture = name;
    out.media.push_back({name, std::move(bytes)});
}

}  // namespace quizora::srv
