// Plain data tables from which the layer builds menus, accelerators, icons and dialogs.
// The tables themselves live in resources/; they hold no Qt types.
//
// A menu is a flat list in which a popup runs from MenuPopup() to its MenuEnd(); popups nest.
// A "\t" in an item text separates the accelerator text shown at the right of the item.
//
//   const TMenuItemDef kKivaItems[] = {
//       MenuPopup("&File"),
//           MenuItem("load rotor speed profile \t^L", 929),
//           MenuSeparator(),
//       MenuEnd(),
//       MenuItem("&Copy", 646),                 // an item directly in the menu bar
//   };
//   const TMenuDef MENU_KIVA{"MENU_KIVA", kKivaItems};
//
//   const TAccelDef kAccel939[] = {{'C', kModControl, 646}, {'L', kModControl, 929}};
//   const TAccelTableDef ACCEL_939{939, kAccel939};
//
//   const TControlDef kBox302[] = {
//       {TControlKind::Static, -1, "This program is provided as is ...", 10, 10, 200, 40},
//       {TControlKind::DefPushButton, kIdOk, "agree", 40, 60, 50, 14},
//       {TControlKind::PushButton, kIdCancel, "don't agree", 110, 60, 50, 14},
//   };
//   const TDialogDef DIALOG_302{302, "Disclaimer", 220, 84, kBox302};
//
// Rectangles of dialogs and controls are in dialog units (x: a quarter, y: an eighth of the
// dialog font's average character size).
#pragma once

#include <span>

#include "platform/types.h"

// ----- menus -----

enum class TMenuItemKind {
    Item,      // a command item: text and command id
    Separator, // a separator line
    Popup,     // opens a popup: the following entries up to the matching End belong to it
    End,       // closes the innermost open popup
};

// Initial state flags of a menu item.
enum TMenuItemFlags : unsigned {
    kMenuChecked = 0x1,
    kMenuGrayed = 0x2,
};

struct TMenuItemDef {
    TMenuItemKind kind = TMenuItemKind::Item;
    // item or popup text; "&" marks the mnemonic, "\t" starts the accelerator text
    const char* pszText = nullptr;
    int nCommandId = 0;  // command id of an Item; 0 otherwise
    unsigned fFlags = 0; // TMenuItemFlags
};

constexpr TMenuItemDef MenuItem(const char* pszText, int nCommandId, unsigned fFlags = 0) {
    return TMenuItemDef{TMenuItemKind::Item, pszText, nCommandId, fFlags};
}
constexpr TMenuItemDef MenuSeparator() {
    return TMenuItemDef{TMenuItemKind::Separator, nullptr, 0, 0};
}
constexpr TMenuItemDef MenuPopup(const char* pszText) {
    return TMenuItemDef{TMenuItemKind::Popup, pszText, 0, 0};
}
constexpr TMenuItemDef MenuEnd() {
    return TMenuItemDef{TMenuItemKind::End, nullptr, 0, 0};
}

struct TMenuDef {
    const char* pszName = "";            // resource name, e.g. "MENU_KIVA" (recorded in the transcript)
    std::span<const TMenuItemDef> items; // the top level of the menu bar, popups nested by Popup/End
};

// ----- accelerators -----

struct TAccelDef {
    unsigned nKey = 0;       // TKeyCode or an upper-case letter/digit ('L')
    unsigned fModifiers = 0; // TModifier bits: kModControl, kModAlt, kModShift
    int nCommandId = 0;
};

struct TAccelTableDef {
    int nId = 0; // resource id, e.g. 939
    std::span<const TAccelDef> entries;
};

// ----- icons -----

// An icon as SVG text; drawn at the size the window system asks for.
struct TIconDef {
    int nId = 0;
    const char* pszSvg = nullptr;
};

// ----- dialogs -----

enum class TControlKind {
    Edit,          // one-line edit field (kStyleMultiLine: several lines)
    CheckBox,      // check box; its text is the label
    RadioButton,   // radio button; kStyleGroup on the first button of each group
    GroupBox,      // frame with a title; holds no value
    Static,        // static text
    PushButton,    // push button; pressing it closes the dialog for kIdOk/kIdCancel, else calls EvCommand
    DefPushButton, // the default push button (Return presses it)
};

enum TControlStyle : unsigned {
    kStyleGroup = 0x1,     // starts a new group (radio buttons)
    kStyleMultiLine = 0x2, // edit: several lines
    kStyleReadOnly = 0x4,  // edit: read only
    kStyleHidden = 0x8,    // created invisible
    kStyleDisabled = 0x10, // created disabled (greyed)
    kStyleRight = 0x20,    // static: right-aligned text
    kStyleCenter = 0x40,   // static: centred text
};

struct TControlDef {
    TControlKind kind = TControlKind::Static;
    int nId = -1;                     // control id; -1 for statics that nothing addresses
    const char* pszText = "";         // label, caption or initial text
    int x = 0, y = 0, cx = 0, cy = 0; // rectangle in dialog units
    unsigned fStyle = 0;              // TControlStyle bits
    int nTextLimit = 0;               // edit: maximum number of characters (0: no limit)
};

struct TDialogDef {
    int nId = 0; // resource id, e.g. 302 (scripted answers are matched by it)
    const char* pszCaption = "";
    int cx = 0, cy = 0; // client size in dialog units
    std::span<const TControlDef> controls;
};
