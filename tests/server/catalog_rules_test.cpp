/*
 * Checks the catalog window's pure decision rules with no window behind them. These are the
 * caption and version text, what each copy role means for owning exchange settings and for
 * closing, and which command a key press gives. A press depends on its modifiers, on whether focus
 * is in a number field and on which buttons are enabled. Most cases are tables checked in a loop,
 * with the role or key printed when one fails.
 */
#include <gtest/gtest.h>

#include "catalog/catalog_rules.h"
#include "cp1251.h"

using namespace quizora;
using namespace quizora::srv;

namespace {

// An empty version string shows as "unknown".
TEST(CatalogRules, CaptionAndAbout) {
    EXPECT_EQ(windowCaption(3), std::string("Сессия 3"_cp));
    EXPECT_EQ(aboutText("1.2.0"), std::string("Версия 1.2.0"_cp));
    EXPECT_EQ(aboutText(""), std::string("Версия unknown"_cp));
}

// Only Sole and First own the exchange settings. Only First, while visible, hides and waits
// instead of closing, and only Sole closes while waiting.
TEST(CatalogRules, RoleDecidesExchangeSettingsAndClosing) {
    struct Case {
        CopyRole role;
        bool owns;
        CloseStep visible;
        CloseStep hidden;
        bool closesWhileWaiting;
    };
    for (const Case& c : {
             Case{CopyRole::Sole, true, CloseStep::CloseNow, CloseStep::CloseNow, true},
             Case{CopyRole::First, true, CloseStep::HideAndWait, CloseStep::CloseNow, false},
             Case{CopyRole::Other, false, CloseStep::CloseNow, CloseStep::CloseNow, false},
             Case{CopyRole::Undecided, false, CloseStep::CloseNow, CloseStep::CloseNow, false},
         }) {
        // The role's number labels a failing row.
        const int role = static_cast<int>(c.role);
        EXPECT_EQ(ownsExchangeSettings(c.role), c.owns) << role;
        EXPECT_EQ(closeRequested(c.role, true), c.visible) << role;
        EXPECT_EQ(closeRequested(c.role, false), c.hidden) << role;
        EXPECT_EQ(closeWhenSole(c.role), c.closesWhileWaiting) << role;
    }
}

// Delete needs the remove button and is ignored inside a number field. Insert and Ctrl+Enter still
// work there but need their buttons. F1 and Ctrl+N need no buttons. P, H, E and L give their
// commands only with Shift, Ctrl and Alt all held, so Ctrl alone on P gives nothing.
TEST(CatalogRules, KeysMapToCommands) {
    CatalogButtons all;
    all.add = all.edit = all.remove = true;
    const CatalogButtons none;
    const KeyMods plain{};
    const KeyMods ctrl{false, true, false};
    const KeyMods csa{true, true, true};
    struct Case {
        CatalogKey key;
        KeyMods mods;
        bool inNumberField;
        // Bound by reference to all or none, which both outlive the loop.
        const CatalogButtons& buttons;
        CatalogCommand expected;
    };
    for (const Case& c : {
             Case{CatalogKey::Delete, plain, false, all, CatalogCommand::DeleteQuestions},
             Case{CatalogKey::Delete, plain, true, all, CatalogCommand::None},
             Case{CatalogKey::Delete, plain, false, none, CatalogCommand::None},
             Case{CatalogKey::Insert, plain, true, all, CatalogCommand::AddQuestion},
             Case{CatalogKey::Insert, plain, false, none, CatalogCommand::None},
             Case{CatalogKey::Enter, ctrl, true, all, CatalogCommand::EditQuestion},
             Case{CatalogKey::Enter, plain, false, none, CatalogCommand::None},
             Case{CatalogKey::F1, plain, false, none, CatalogCommand::About},
             Case{CatalogKey::N, ctrl, false, none, CatalogCommand::NewTest},
             Case{CatalogKey::N, plain, false, none, CatalogCommand::None},
             Case{CatalogKey::P, csa, false, none, CatalogCommand::ToggleTcpLog},
             Case{CatalogKey::P, ctrl, false, none, CatalogCommand::None},
             Case{CatalogKey::H, csa, false, none, CatalogCommand::WebExportPaths},
             Case{CatalogKey::E, csa, false, none, CatalogCommand::ExportAllTests},
             Case{CatalogKey::L, csa, false, none, CatalogCommand::ToggleSessionPanel},
             Case{CatalogKey::Other, csa, false, all, CatalogCommand::None},
         }) {
        EXPECT_EQ(commandForKey(c.key, c.mods, c.inNumberField, c.buttons), c.expected)
            << static_cast<int>(c.key);
    }
}

}  // namespace
