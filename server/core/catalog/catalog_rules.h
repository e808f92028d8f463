#pragma once
// Small rules of the catalog window that the drawing side asks about: its
// caption, the About text, its keys, and what this server copy's role
// allows (exchange controls, closing).

#include <string>
#include <string_view>

#include "catalog/catalog.h"
#include "platform/server_copies.h"

namespace quizora::srv {

// This copy among the server copies of the computer. Undecided (the copy
// list's lock was not had in time) counts as neither sole nor first.
using CopyRole = platform::Role;

// "Сессия " + the session number.
std::string windowCaption(int session);
// "Версия " + the program's version, or "unknown" without one.
std::string aboutText(std::string_view version);

// Only the sole or first copy may change the exchange folder, the TCP box
// and the port, and runs the listener.
bool ownsExchangeSettings(CopyRole role);

enum class CloseStep {
    CloseNow,
    // First of several copies, still visible: hide the window and the
    // application, then ask closeWhenSole() every second.
    HideAndWait,
};
CloseStep closeRequested(CopyRole role, bool applicationVisible);
// While waiting to close: true once this copy is the only one.
bool closeWhenSole(CopyRole role);

enum class CatalogKey { Delete, Insert, Enter, F1, N, P, H, E, L, Other };

enum class CatalogCommand {
    None,
    DeleteQuestions,
    AddQuestion,
    EditQuestion,  // with the modifiers held: Ctrl, Ctrl+Shift edit as new
    About,
    NewTest,
    ToggleTcpLog,
    WebExportPaths,
    ExportAllTests,
    ToggleSessionPanel,
};

// The window sees every key first. `inNumberField`: the focus is in the
// count, time, range or port field, where Delete edits the text.
CatalogCommand commandForKey(CatalogKey key, KeyMods mods, bool inNumberField,
                             const CatalogButtons& buttons);

}  // namespace quizora::srv
