/*
 * Stateless rules that map a copy role, session number, version string or key press to a caption,
 * text, permission, close step or command for the window to act on.
 */
#include "catalog/catalog_rules.h"

#include "cp1251.h"

namespace quizora::srv {

std::string windowCaption(int session) {
    return std::string("Сессия "_cp) + std::to_string(session);
}

std::string aboutText(std::string_view version) {
    // An empty version string shows "unknown".
    return std::string("Версия "_cp) + std::string(version.empty() ? "unknown" : version);
}

bool ownsExchangeSettings(CopyRole role) {
    return role == CopyRole::Sole || role == CopyRole::First;
}

// Only a first copy that is still visible is hidden. The sole copy, an undecided copy and a first
// copy that is already hidden all close at once.
CloseStep closeRequested(CopyRole role, bool applicationVisible) {
    // The first copy serves the others' stations over TCP; it stays, hidden,
    // until it is the only one.
    return role == CopyRole::First && applicationVisible ? CloseStep::HideAndWait
                                                         : CloseStep::CloseNow;
}

bool closeWhenSole(CopyRole role) {
    // Only Sole ends the wait; a first or undecided copy keeps waiting.
    return role == CopyRole::Sole;
}

CatalogCommand commandForKey(CatalogKey key, KeyMods mods, bool inNumberField,
                             const CatalogButtons& buttons) {
    // The commands on P, H, E and L need Ctrl, Shift and Alt held together.
    const bool ctrlShiftAlt = mods.ctrl && mods.shift && mods.alt;
    switch (key) {
        case CatalogKey::Delete:
            // In a number field Delete is left to the text, even when questions could be removed.
            return buttons.remove && !inNumberField ? CatalogCommand::DeleteQuestions
                                                    : CatalogCommand::None;
        case CatalogKey::Insert:
            return buttons.add ? CatalogCommand::AddQuestion : CatalogCommand::None;
        case CatalogKey::Enter:
            return buttons.edit ? CatalogCommand::EditQuestion : CatalogCommand::None;
        case CatalogKey::F1:
            // F1 ignores the modifiers and the buttons.
            return CatalogCommand::About;
        case CatalogKey::N:
            // Only plain Ctrl+N; with Shift or Alt also held it gives no command.
            return mods.ctrl && !mods.shift && !mods.alt ? CatalogCommand::NewTest
                                                         : CatalogCommand::None;
        case CatalogKey::P:
            return ctrlShiftAlt ? CatalogCommand::ToggleTcpLog : CatalogCommand::None;
        case CatalogKey::H:
            return ctrlShiftAlt ? CatalogCommand::WebExportPaths : CatalogCommand::None;
        case CatalogKey::E:
            return ctrlShiftAlt ? CatalogCommand::ExportAllTests : CatalogCommand::None;
        case CatalogKey::L:
            return ctrlShiftAlt ? CatalogCommand::ToggleSessionPanel : CatalogCommand::None;
        case CatalogKey::Other:
            break;
    }
    return CatalogCommand::None;
}

}  // namespace quizora::srv
