// The command items of the "Model" popup of a menu table, nested popups included, in menu order.
#pragma once

#include <string>
#include <vector>

#include "resources/resources.h"

struct TModelItem {
    int nCommand;
    std::string sText;
};

inline std::vector<TModelItem> ModelMenuItems(const TMenuDef& menu) {
    std::vector<TModelItem> items;
    int nDepth = 0, nModelDepth = 0;
    for (const TMenuItemDef& item : menu.items) {
        if (item.kind == TMenuItemKind::Popup) {
            ++nDepth;
            if (nModelDepth == 0 && std::string(item.pszText) == "Model") nModelDepth = nDepth;
        } else if (item.kind == TMenuItemKind::End) {
            if (nDepth == nModelDepth) nModelDepth = 0;
            --nDepth;
        } else if (item.kind == TMenuItemKind::Item && nModelDepth > 0) {
            items.push_back({item.nCommandId, item.pszText});
        }
    }
    return items;
}
