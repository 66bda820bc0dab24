// Every dialog template, built at the default font: no two shown controls overlap, each lies inside the
// dialog, and no text is cut (labels, check boxes, radio buttons, buttons and frame titles show their whole
// text in the room their template gives them).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "resources/resources.h"

QWidget* DialogWidget(TDialog& d);

namespace {

std::vector<const TDialogDef*> AllTemplates() {
    std::vector<const TDialogDef*> all = {&DIALOG_302, &DIALOG_631, &DIALOG_942,  &DIALOG_926,  &DIALOG_916,
                                          &DIALOG_776, &DIALOG_866, &DIALOG_572,  &DIALOG_575,  &DIALOG_1086,
                                          &DIALOG_1097, &DIALOG_1096};
    for (const TParamsBoxDef& p : ParamsBoxResources())
        all.push_back(ParamsBoxDialog(p.nId));
    return all;
}

std::string Name(const QWidget* w) {
    QString text;
    if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) text = g->title();
    return w->objectName().toStdString() + " \"" + text.toStdString() + "\"";
}

// What the text of a control needs beyond the room it has: empty when it fits.
std::string CutText(const QWidget* w) {
    const QFontMetrics fm(w->font());
    const QRect room = w->geometry();
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().isEmpty()) return {};
        const QRect need = fm.boundingRect(QRect(0, 0, room.width(), 100000),
                                           int(l->alignment()) | Qt::TextWordWrap, l->text());
        if (need.width() > room.width() || need.height() > room.height())
            return "needs " + std::to_string(need.width()) + "x" + std::to_string(need.height());
        return {};
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w) ||
        qobject_cast<const QPushButton*>(w)) {
        const auto* b = qobject_cast<const QAbstractButton*>(w);
        if (b->text().isEmpty()) return {};
        const QSize need = w->sizeHint();
        if (need.width() > room.width()) return "needs width " + std::to_string(need.width());
        const int lines = fm.boundingRect(QRect(0, 0, 100000, 100000), 0, b->text()).height();
        if (lines > room.height()) return "needs height " + std::to_string(lines);
        return {};
    }
    if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        if (fm.horizontalAdvance(g->title()) + 16 > room.width()) return "title needs more width";
    }
    return {};
}

TEST(DialogLayout, NoControlOverlapsAnotherOrLosesItsText) {
    for (const TDialogDef* def : AllTemplates()) {
        ASSERT_NE(def, nullptr);
        TDialog dialog(nullptr, *def);
        QWidget* dlg = DialogWidget(dialog);
        ASSERT_NE(dlg, nullptr);
        const QRect client(QPoint(0, 0), dlg->size());
        std::vector<QWidget*> shown;
        for (QWidget* w : dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->isHidden()) continue;
            SCOPED_TRACE("dialog " + std::to_string(def->nId) + ", control " + Name(w));
            EXPECT_TRUE(client.contains(w->geometry())) << "outside the dialog";
            EXPECT_EQ(CutText(w), "") << "text cut";
            if (!qobject_cast<QGroupBox*>(w)) shown.push_back(w); // a frame holds the controls inside it
        }
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t k = i + 1; k < shown.size(); ++k)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[k]->geometry()))
                    << "dialog " << def->nId << ": " << Name(shown[i]) << " overlaps " << Name(shown[k]);
    }
}

// In the model parameter dialogs an edit stands right of its label or check box, on the same line.
TEST(DialogLayout, ParameterEditsStandBesideTheirLabels) {
    struct Case {
        int nDialog, nLabel, nEdit;
    } const kCases[] = {
        {306, 434, 435},                // "Meniscus" and its value
        {306, 436, 437},                // "Bottom" and its value
        {306, 432, 433},                // "Baseline"
        {306, 402, 405},                // "c tot"
        {320, ParamsLabelId(413), 413}, // "confidence level (F-ratio)"
        {320, ParamsLabelId(420), 420}, // "partial spec. volume"
        {320, ParamsLabelId(426), 426}, // "buffer viscosity (Poise)"
        {320, 416, 419},                // "frictional ratio"
        {320, 434, 435},
        {320, 436, 437},
        {337, 411, 414}, // "s of discrete comp"
        {871, 418, 438},
        {871, 445, 443},
        {892, 442, 443},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("dialog " + std::to_string(c.nDialog) + ", controls " + std::to_string(c.nLabel) + "/" +
                     std::to_string(c.nEdit));
        const TDialogDef* def = ParamsBoxDialog(c.nDialog);
        ASSERT_NE(def, nullptr);
        TDialog dialog(nullptr, *def);
        QWidget* dlg = DialogWidget(dialog);
        QWidget* label = dlg->findChild<QWidget*>(QString::number(c.nLabel));
        QWidget* edit = dlg->findChild<QWidget*>(QString::number(c.nEdit));
        ASSERT_TRUE(label && edit);
        ASSERT_FALSE(label->isHidden());
        ASSERT_FALSE(edit->isHidden());
        const QRect l = label->geometry(), e = edit->geometry();
        EXPECT_GE(e.left(), l.right()) << "the edit stands right of its label";
        EXPECT_LE(e.left() - l.right(), 12) << "and next to it";
        EXPECT_TRUE(e.top() <= l.center().y() && l.center().y() <= e.bottom()) << "on the same line";
        // Nothing else stands between them.
        for (QWidget* w : dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w == label || w == edit || w->isHidden() || qobject_cast<QGroupBox*>(w)) continue;
            EXPECT_FALSE(w->geometry().intersects(QRect(l.right(), l.top(), e.left() - l.right(), l.height())))
                << Name(w);
        }
    }
}

// The room an edit gives its text: its width less the frame and the line edit's own margins.
int TextRoom(const QLineEdit* e) {
    const QMargins m = e->textMargins();
    return e->width() - 2 * e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) - m.left() -
           m.right() - 4;
}

// A number field shows its whole value: every shown edit of the model parameter dialogs has room for the
// 14 characters of "%.5f" below 1e8 (an M max of 355209.375 is filled in as "355209.37500"), and every edit of
// the planning dialog for 12 (its widest texts are "%.6f" of a value below 1e4).
TEST(DialogLayout, NumberFieldsShowTheirWholeValue) {
    std::vector<std::pair<const TDialogDef*, int>> defs = {{&DIALOG_942, 12}, {&DIALOG_926, 12}};
    for (const TParamsBoxDef& p : ParamsBoxResources())
        defs.emplace_back(ParamsBoxDialog(p.nId), 14);
    for (const auto& [def, nChars] : defs) {
        ASSERT_NE(def, nullptr);
        TDialog dialog(nullptr, *def);
        QWidget* dlg = DialogWidget(dialog);
        for (const QLineEdit* e : dlg->findChildren<QLineEdit*>()) {
            if (e->isHidden()) continue;
            const int need = e->fontMetrics().horizontalAdvance(QString(nChars, QLatin1Char('0')));
            EXPECT_GE(TextRoom(e), need) << "dialog " << def->nId << ", edit " << e->objectName().toStdString();
        }
    }
}

TEST(DialogLayout, DialogsCanBeEnlargedButNotShrunkBelowTheirTemplate) {
    const TDialogDef* def = ParamsBoxDialog(320);
    ASSERT_NE(def, nullptr);
    TDialog dialog(nullptr, *def);
    QWidget* dlg = DialogWidget(dialog);
    const QSize first = dlg->size();
    EXPECT_EQ(dlg->minimumSize(), first);
    EXPECT_GT(dlg->maximumWidth(), first.width());
    EXPECT_GT(dlg->maximumHeight(), first.height());
}

} // namespace
