// The first window of every user-interface mode, opened with that mode's menu bar at its first size, is as
// wide as the whole menu bar needs, so that no top-level item hides behind the overflow chevron, or as wide
// as the screen allows when the bar needs more.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QToolButton>

#include <string>

#include "platform/internal.h"
#include "platform/script_gtest.h"
#include "platform/window.h"
#include "resources/resources.h"

namespace {

class TFirstWindowSizeTest : public TScriptedTest {};

TEST_F(TFirstWindowSizeTest, EachModesMenuBarIsWholeOrTheWindowIsAsWideAsTheScreen) {
    for (const TMenuDef* menu : {&MENU_KIVA, &MENU_1, &MENU_MSTAR, &MENU_LSGRAMP}) {
        SCOPED_TRACE(menu->pszName);
        TFrameWindow window(nullptr, "Sedimentation Analysis");
        window.AssignMenu(*menu);
        auto* main = qobject_cast<QMainWindow*>(WidgetOf(&window));
        ASSERT_NE(main, nullptr);
        main->resize(400, 300); // smaller than any mode's bar
        OpenAtFirstSize(window);
        main->show();
        QApplication::processEvents();
        QMenuBar* bar = main->menuBar();
        const int screen = main->screen()->availableGeometry().width();
        int whole = 0, items = 0;
        for (QAction* a : bar->actions()) {
            if (!a->isVisible()) continue;
            ++items;
            const QRect r = bar->actionGeometry(a);
            whole += !r.isEmpty() && r.right() < bar->width();
        }
        const QToolButton* chevron = bar->findChild<QToolButton*>("qt_menubar_ext_button");
        const bool overflow = chevron && chevron->isVisible();
        EXPECT_LE(main->width(), screen) << "within the screen";
        if (main->width() < screen - 16) {
            EXPECT_EQ(whole, items) << "every item in the bar at width " << main->width();
            EXPECT_FALSE(overflow) << "no chevron at width " << main->width();
        } else {
            EXPECT_EQ(main->width(), screen - 16) << "as wide as the screen allows";
        }
        main->hide();
    }
}

} // namespace
