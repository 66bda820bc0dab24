// Message boxes, input dialogs, dialogs built from tables, file dialogs and the text editor.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/internal.h"

// Puts up the program's modal boxes and dialogs with Qt or, while a script is active, answers them
// from the script and records them without showing anything. The two ways part at
// TScript::IsActive(): the script side takes a matching answer with script::Take and files a
// TScriptRecord, the other calls EnsureQt, builds widgets under the owner's widget and runs them
// with ExecModal. TDialog builds its controls from a TDialogDef in its constructor in both cases,
// so that scripted values pass through the same widgets and hooks as a user's. Its bindings belong
// before Execute, which loads them into the controls first and copies them back when OK is
// accepted.
QWidget* FrameWidget(TFrameWindow& window);
QWidget* DialogWidget(TDialog& d);

// ----- owners -----

QWidget* WidgetOf(TWindow* window) {
    // A null result is a valid parent and makes the box a top-level window. It comes from a null
    // owner, from a window that is neither a frame nor a dialog, and from a TDialog whose Qt
    // dialog is already gone.
    if (!window) return nullptr;
    if (TFrameWindow* f = dynamic_cast<TFrameWindow*>(window)) return FrameWidget(*f);
    if (TDialog* d = dynamic_cast<TDialog*>(window)) return DialogWidget(*d);
    return nullptr;
}

// ----- message boxes -----

namespace {

const char* IconName(TBoxIcon icon) {
    switch (icon) {
    case TBoxIcon::None:
        return "none";
    case TBoxIcon::Information:
        return "information";
    case TBoxIcon::Question:
        return "question";
    case TBoxIcon::Warning:
        return "warning";
    case TBoxIcon::Error:
        return "error";
    }
    // Reached by a value outside the enumerators, which then counts as a box without an icon.
    return "none";
}

const char* ButtonsName(TBoxButtons b) {
    switch (b) {
    case TBoxButtons::Ok:
        return "ok";
    case TBoxButtons::OkCancel:
        return "ok-cancel";
    case TBoxButtons::YesNo:
        return "yes-no";
    case TBoxButtons::YesNoCancel:
        return "yes-no-cancel";
    }
    return "ok";
}

// Checks a scripted answer against the buttons the box would really show; MessageBox fails the
// script when the id is not among them.
bool BoxHasButton(TBoxButtons b, int id) {
    switch (b) {
    case TBoxButtons::Ok:
        return id == kIdOk;
    case TBoxButtons::OkCancel:
        return id == kIdOk || id == kIdCancel;
    case TBoxButtons::YesNo:
        return id == kIdYes || id == kIdNo;
    case TBoxButtons::YesNoCancel:
        return id == kIdYes || id == kIdNo || id == kIdCancel;
    }
    return false;
}

// What closing the box without a button means.
int BoxCloseResult(TBoxButtons b) {
    // The mildest answer the box offers: Cancel where there is one, No for a yes-no box, and Ok
    // where that is the sole button. MessageBox also falls back on this when Qt cannot start and
    // when the script gives no usable answer.
    switch (b) {
    case TBoxButtons::Ok:
        return kIdOk;
    case TBoxButtons::OkCancel:
    case TBoxButtons::YesNoCancel:
        return kIdCancel;
    case TBoxButtons::YesNo:
        return kIdNo;
    }
    return kIdCancel;
}

// A bell character in a message asks for a sound and is not meant to be seen. MessageBox looks for
// it in the untouched text and strips it for display.
std::string WithoutBells(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '\a') out += c;
    return out;
}

// Beeps go into the same record as the boxes, so a box with a bell leaves a beep record followed
// by its own.
void RecordBeep() {
    TScriptRecord r;
    r.sKind = "beep";
    script::Record(r);
}

// The width a small window needs for its caption in the frame's title bar: the caption in a bold face
// beside the frame's icon and its three buttons, so that the title bar shows it whole. The frame's own
// face may be larger than the program's: a quarter more room.
int CaptionWidth(const QWidget& w, const QString& caption) {
    QFont bold = w.font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // Multiplying before dividing keeps the quarter in whole numbers: a caption 200 pixels wide in
    // a font 16 pixels high needs 200 * 5 / 4 + 8 * 16 = 378 pixels.
    return fm.horizontalAdvance(caption) * 5 / 4 + 8 * fm.height();
}

} // namespace

// The beep is recorded in either mode, but Qt is started and the sound made only outside a script.
void MessageBeep() {
    RecordBeep();
    if (!TScript::IsActive() && EnsureQt()) QApplication::beep();
}

int MessageBox(TWindow* owner, const std::string& text, const std::string& caption, TBoxButtons buttons,
               TBoxIcon icon) {
    // Comes before anything else, since Qt widgets may be used only on the user interface thread.
    // A worker's box goes to PostWorkerBox with all its arguments, and that call supplies the
    // result.
    if (!IsUserInterfaceThread()) return PostWorkerBox(owner, text, caption, buttons, icon);
    bool bBell = text.find('\a') != std::string::npos;
    if (TScript::IsActive()) {
        if (bBell) RecordBeep();
        TScriptRecord r;
        r.sKind = "box";
        r.sOwner = script::OwnerName(owner);
        r.sCaption = caption;
        r.sText = text;
        r.sDetail = std::string(IconName(icon)) + " " + ButtonsName(buttons);
        TAnswer a;
        std::string what =
            "box caption=\"" + script::Escape(caption) + "\" text=\"" + script::Escape(text) + "\"";
        // Stands unless the script names a button the box has, so a missing or unfit answer still
        // returns an id the caller expects from these buttons.
        int result = BoxCloseResult(buttons);
        // The caption must match exactly, while the answer's text need only occur somewhere in the
        // message. An answer with empty text therefore fits every box with that caption.
        if (script::Take(
                {TAnswerKind::Box}, what,
                [&](const TAnswer& x) {
                    return x.sCaption == caption && text.find(x.sText) != std::string::npos;
                },
                a)) {
            // An id the box lacks is reported as a script failure instead of being passed on, as
            // callers handle just the ids that belong to their button set.
            if (BoxHasButton(buttons, a.nButton))
                result = a.nButton;
            else
                script::Fail(what + " has no button " + std::to_string(a.nButton));
        }
        r.nId = result;
        script::Record(r);
        return result;
    }
    if (!EnsureQt()) return BoxCloseResult(buttons);
    if (bBell) QApplication::beep();
    QMessageBox box(WidgetOf(owner));
    box.setWindowTitle(ToQt(caption));
    box.setText(ToQt(WithoutBells(text)));
    // Keeps Qt from reading a message that contains something like markup as rich text; it is
    // shown character by character.
    box.setTextFormat(Qt::PlainText);
    switch (icon) {
    case TBoxIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case TBoxIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case TBoxIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case TBoxIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case TBoxIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    // Maps Qt's button objects to the program's ids, so the result is found from the clicked
    // button and Qt's own return code is not needed.
    std::map<QAbstractButton*, int> ids;
    auto add = [&](QMessageBox::StandardButton sb, int id) { ids[box.addButton(sb)] = id; };
    switch (buttons) {
    case TBoxButtons::Ok:
        add(QMessageBox::Ok, kIdOk);
        break;
    case TBoxButtons::OkCancel:
        add(QMessageBox::Ok, kIdOk);
        add(QMessageBox::Cancel, kIdCancel);
        break;
    case TBoxButtons::YesNo:
        add(QMessageBox::Yes, kIdYes);
        add(QMessageBox::No, kIdNo);
        // Makes Escape press No, the same result as BoxCloseResult gives for a yes-no box.
        box.setEscapeButton(QMessageBox::No);
        break;
    case TBoxButtons::YesNoCancel:
        add(QMessageBox::Yes, kIdYes);
        add(QMessageBox::No, kIdNo);
        add(QMessageBox::Cancel, kIdCancel);
        break;
    }
    // A message box sizes itself to its text: a row of the caption's width keeps the caption whole. It goes in
    // last, as setting the icon builds the box's layout anew.
    if (QGridLayout* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(CaptionWidth(box, box.windowTitle()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    ExecModal(box);
    // If no button was clicked, clickedButton() is null and not in the map, and the box counts as
    // closed.
    auto it = ids.find(box.clickedButton());
    return it == ids.end() ? BoxCloseResult(buttons) : it->second;
}

// ----- one-line input -----

TInputDialog::TInputDialog(TWindow* parent, const std::string& title, const std::string& prompt,
                           const std::string& text, int nMaxLength)
    : pParent(parent), sTitle(title), sPrompt(prompt), sText(text), nMaxLength(nMaxLength) {}

// Returns kIdOk or kIdCancel; the entered text is left in sText, which also supplies the text
// shown at the start.
int TInputDialog::Execute() {
    if (TScript::IsActive()) {
        TScriptRecord r;
        r.sKind = "input";
        r.sOwner = script::OwnerName(pParent);
        r.sCaption = sTitle;
        r.sText = sPrompt;
        // Taken before an answer replaces sText, so the record holds the text that was offered and
        // not the one entered.
        r.sDetail = sText;
        TAnswer a;
        int result = kIdCancel;
        std::string what =
            "input title=\"" + script::Escape(sTitle) + "\" prompt=\"" + script::Escape(sPrompt) + "\"";
        // Any answer of kind Input fits, whatever the title and prompt; those serve only to
        // describe the box in messages. A cancelling answer leaves sText alone and the result at
        // kIdCancel.
        if (script::Take(
                {TAnswerKind::Input}, what, [](const TAnswer&) { return true; }, a) &&
            !a.bCancel) {
            sText = a.sText;
            // A scripted text bypasses the line edit and its limit, so the limit is applied here.
            // Zero or less means no limit.
            if (nMaxLength > 0 && int(sText.size()) > nMaxLength) sText.resize(std::size_t(nMaxLength));
            result = kIdOk;
        }
        r.nId = result;
        script::Record(r);
        return result;
    }
    if (!EnsureQt()) return kIdCancel;
    QDialog dlg(WidgetOf(pParent));
    dlg.setWindowTitle(ToQt(sTitle));
    QVBoxLayout* layout = new QVBoxLayout(&dlg);
    QLabel* label = new QLabel(ToQt(sPrompt), &dlg);
    QLineEdit* edit = new QLineEdit(ToQt(sText), &dlg);
    if (nMaxLength > 0) edit->setMaxLength(nMaxLength);
    // Room for the whole text the field takes (a number of 15 digits for AskFloat's field), beside the frame
    // and the line edit's own margins.
    const int nChars = std::max(15, std::min(nMaxLength, 60));
    // The count of characters runs from 15 to 60: a limit of 10 gives 15, 40 gives 40 and 200
    // gives 60, while no limit (0) gives 15.
    const QFontMetrics fm(edit->font());
    const QMargins margins = edit->textMargins();
    // The width of that many zeros is measured in the field's own font. The frame is counted
    // twice, for the left and the right edge.
    edit->setMinimumWidth(fm.horizontalAdvance(QString(nChars, QLatin1Char('0'))) + fm.averageCharWidth() +
                          2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) +
                          margins.left() + margins.right() + 4);
    // With the old text selected, the first key typed replaces it.
    edit->selectAll();
    dlg.setMinimumWidth(CaptionWidth(dlg, dlg.windowTitle()));
    QDialogButtonBox* bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(bb, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(bb, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(bb);
    int rc = ExecModal(dlg);
    sText = FromQt(edit->text());
    return rc == QDialog::Accepted ? kIdOk : kIdCancel;
}

// ----- dialogs from tables -----

class CQtDialog : public QDialog {
  public:
    CQtDialog(TDialog* owner, QWidget* parent) : QDialog(parent), pOwner(owner) {}
    TDialog* pOwner;
    // Escape and the title bar's close button end in reject(). Passing kIdCancel makes the
    // dialog's return code one of the program's ids instead of Qt's Rejected, so Execute can
    // return it as it is.
    void reject() override { done(kIdCancel); }
};

// The Qt side of a TDialog with the state of its current run. The dialog widget may be destroyed
// before this object, when its parent widget is deleted.
class TDialog::CDialogImpl {
  public:
    struct CControl {
        TControlKind kind;
        QWidget* pWidget = nullptr;
    };
    ~CDialogImpl() {
        // The owner's widget deletes its children; delete the dialog only if that has not happened.
        delete pDialog.data();
    }
    // Points at the caller's table, not a copy. The table has to outlive the dialog, as GetId and
    // the script record read it later.
    const TDialogDef* pDef = nullptr;
    // Turns null by itself when Qt deletes the dialog along with its parent. The raw widget
    // pointers in controls are children of this dialog and are valid only while this is not null.
    QPointer<CQtDialog> pDialog;
    std::map<int, CControl> controls;
    std::vector<std::pair<int, std::string*>> editBindings;
    std::vector<std::pair<int, bool*>> checkBindings;
    // Set by CloseWindow together with nResult and cleared when Execute starts. It tells Execute
    // that the program itself closed the dialog and that nResult holds the answer.
    bool bClosed = false;
    int nResult = kIdCancel;
    bool bExecuting = false;
    std::string sCaption;
};

QWidget* DialogWidget(TDialog& d) {
    return d.DialogImpl()->pDialog.data();
}

namespace {

// Pixels per dialog unit from the dialog font: a quarter of the average character width, an eighth of its
// height.
void DialogUnits(const QWidget* w, double& fx, double& fy) {
    QFontMetrics fm(w->font());
    static const QString kSample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Measuring all 52 letters at once and then dividing keeps the fraction of the average width.
    // A sample 364 pixels wide averages 7 per letter, which gives 1.75 pixels per horizontal unit;
    // a font 16 pixels high gives 2 per vertical unit.
    fx = fm.horizontalAdvance(kSample) / 52.0 / 4.0;
    fy = fm.height() / 8.0;
}

// Check boxes and radio buttons do not wrap their text; one whose template is taller than a line gets its
// words broken into lines that fit beside its indicator (the template's text stays the control's text).
constexpr const char* kWrappedTextProperty = "tolvexText";

// Fills each line with as many words as fit. The button must already have its final size and font,
// since the room for text is taken from its current width.
QString WrappedButtonText(const QAbstractButton& b, const QString& text) {
    const bool radio = qobject_cast<const QRadioButton*>(&b) != nullptr;
    QStyle* style = b.style();
    const int indicator =
        style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, &b) +
        style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, nullptr,
                           &b) +
        4;
    // Never below one pixel: a button narrower than its indicator then gets one word per line.
    const int room = std::max(1, b.width() - indicator);
    const QFontMetrics fm(b.font());
    QStringList lines;
    // Line breaks already in the text are kept, each paragraph being filled separately. Runs of
    // spaces shrink to one, and an empty paragraph stays as a blank line.
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            // With room for 100 pixels, "Use the" at 60 stays together, and "default" moves to the
            // next line if it would bring the width to 110. A single word wider than the room is
            // not broken, because an empty line takes any word.
            if (!line.isEmpty() && fm.horizontalAdvance(longer) > room) {
                lines << line;
                line = word;
            } else {
                line = longer;
            }
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

void SetButtonText(QAbstractButton& b, const QString& text) {
    // The property exists just on buttons the constructor chose to wrap. It holds the text without
    // the added breaks, so it has to be updated with the label, or GetControlText would return the
    // old text.
    if (b.property(kWrappedTextProperty).isValid()) {
        b.setProperty(kWrappedTextProperty, text);
        b.setText(WrappedButtonText(b, text));
    } else {
        b.setText(text);
    }
}

} // namespace

TDialog::TDialog(TWindow* parent, const TDialogDef& def)
    : TWindow(parent), pDialog(std::make_unique<CDialogImpl>()) {
    // Has to precede the first widget, as Qt widgets need a QApplication. This holds under a
    // script too, because the controls are created there as well.
    EnsureQt();
    CDialogImpl& d = *pDialog;
    d.pDef = &def;
    d.sCaption = def.pszCaption ? def.pszCaption : "";
    QWidget* parentWidget = WidgetOf(parent);
    // A parent widget owns the new dialog and deletes it with itself. Without a parent, the
    // destructor of CDialogImpl does it.
    d.pDialog = new CQtDialog(this, parentWidget);
    QDialog* dlg = d.pDialog.data();
    dlg->setWindowTitle(ToQt(d.sCaption));
    double fx, fy;
    DialogUnits(dlg, fx, fy);
    // Rounds to the nearest pixel: at 1.75 pixels per unit, 10 units are 17.5 and become 18.
    auto px = [fx](int du) { return int(du * fx + 0.5); };
    auto py = [fy](int du) { return int(du * fy + 0.5); };
    // The template's size is the smallest the dialog can be; the user may enlarge it.
    dlg->setMinimumSize(px(def.cx), py(def.cy));
    dlg->resize(px(def.cx), py(def.cy));
    QButtonGroup* group = nullptr;
    std::vector<QWidget*> groupBoxes;
    for (const TControlDef& c : def.controls) {
        QWidget* w = nullptr;
        QString text = ToQt(c.pszText ? c.pszText : "");
        int id = c.nId;
        switch (c.kind) {
        case TControlKind::Edit:
            if (c.fStyle & kStyleMultiLine) {
                QPlainTextEdit* e = new QPlainTextEdit(text, dlg);
                e->setReadOnly((c.fStyle & kStyleReadOnly) != 0);
                w = e;
            } else {
                QLineEdit* e = new QLineEdit(text, dlg);
                e->setReadOnly((c.fStyle & kStyleReadOnly) != 0);
                if (c.nTextLimit > 0) e->setMaxLength(c.nTextLimit);
                w = e;
            }
            break;
        case TControlKind::CheckBox: {
            QCheckBox* b = new QCheckBox(text, dlg);
            // clicked comes from the user's action and not from setChecked, so loading values
            // through SetCheck does not run EvCommand.
            QObject::connect(b, &QCheckBox::clicked, [this, id](bool) { EvCommand(id); });
            w = b;
            break;
        }
        case TControlKind::RadioButton: {
            QRadioButton* b = new QRadioButton(text, dlg);
            // All radio buttons share the dialog as parent, and Qt's automatic exclusion would
            // make them a single set. It is switched off so that the QButtonGroup alone decides
            // which belong together.
            b->setAutoExclusive(false);
            // The first radio button opens a group, and so does each one with kStyleGroup. Of A,
            // B, C and D with the style on A and C, A and B form one group and C and D another.
            if (!group || (c.fStyle & kStyleGroup)) {
                group = new QButtonGroup(dlg);
                group->setExclusive(true);
            }
            group->addButton(b);
            QObject::connect(b, &QRadioButton::clicked, [this, id](bool) { EvCommand(id); });
            w = b;
            break;
        }
        case TControlKind::GroupBox: {
            QGroupBox* g = new QGroupBox(text, dlg);
            groupBoxes.push_back(g);
            w = g;
            break;
        }
        case TControlKind::Static: {
            QLabel* l = new QLabel(text, dlg);
            l->setWordWrap(true);
            l->setAlignment((c.fStyle & kStyleRight)    ? Qt::AlignRight | Qt::AlignTop
                            : (c.fStyle & kStyleCenter) ? Qt::AlignHCenter | Qt::AlignTop
                                                        : Qt::AlignLeft | Qt::AlignTop);
            w = l;
            break;
        }
        case TControlKind::PushButton:
        case TControlKind::DefPushButton: {
            QPushButton* b = new QPushButton(text, dlg);
            // Push buttons in a QDialog are auto-default unless told otherwise, and the one with
            // the focus would then take the Enter key from the button the table marks as default.
            b->setAutoDefault(false);
            if (c.kind == TControlKind::DefPushButton) b->setDefault(true);
            QObject::connect(b, &QPushButton::clicked, [this, id](bool) {
                if (id == kIdOk) {
                    // While CanClose runs, the bound fields still hold their old values, so a
                    // check has to read the controls. When it returns false, nothing is copied and
                    // the dialog stays open.
                    if (CanClose()) {
                        TransferOut();
                        CloseWindow(kIdOk);
                    }
                } else if (id == kIdCancel) {
                    // Cancel asks no check and copies nothing, so the bound fields keep what they
                    // had before.
                    CloseWindow(kIdCancel);
                } else {
                    EvCommand(id);
                }
            });
            w = b;
            break;
        }
        }
        // A radio group ends at the next control that starts a group.
        if (c.kind != TControlKind::RadioButton && (c.fStyle & kStyleGroup)) group = nullptr;
        w->setObjectName(QString::number(id)); // lets tests and accessibility tools find controls by id
        // Each edge is mapped on its own, so that controls that meet in dialog units meet in pixels too.
        w->setGeometry(px(c.x), py(c.y), px(c.x + c.cx) - px(c.x), py(c.y + c.cy) - py(c.y));
        // Must follow setGeometry, since the wrapping measures the button's width.
        if ((c.kind == TControlKind::CheckBox || c.kind == TControlKind::RadioButton) && c.cy > 12) {
            auto* b = qobject_cast<QAbstractButton*>(w);
            b->setProperty(kWrappedTextProperty, text);
            b->setText(WrappedButtonText(*b, text));
        }
        w->setVisible((c.fStyle & kStyleHidden) == 0);
        w->setEnabled((c.fStyle & kStyleDisabled) == 0);
        // When an id occurs twice, the first control keeps it. Later ones, and those with id -1,
        // appear in the dialog but cannot be reached by id.
        if (id != -1 && !d.controls.count(id)) d.controls[id] = CDialogImpl::CControl{c.kind, w};
    }
    // Group boxes are siblings of the controls they frame, not their parents. Sending them to the
    // back keeps them from covering those controls and taking their mouse clicks, wherever they
    // stand in the table.
    for (QWidget* g : groupBoxes)
        g->lower();
}

TDialog::~TDialog() = default;

int TDialog::GetId() const {
    return pDialog->pDef ? pDialog->pDef->nId : 0;
}

void TDialog::SetCaption(const std::string& caption) {
    // Kept apart from the window title, so the caption can still be read after the Qt dialog is
    // gone.
    pDialog->sCaption = caption;
    if (pDialog->pDialog) pDialog->pDialog->setWindowTitle(ToQt(caption));
}

std::string TDialog::GetCaption() const {
    return pDialog->sCaption;
}

std::string TDialog::OwnerName() const {
    return "dialog " + std::to_string(GetId());
}

// Stores the address of the field, which must stay valid for every transfer. If the table has no
// control with this id, TransferOut sets the field to an empty string.
void TDialog::BindEdit(int nControlId, std::string& field) {
    pDialog->editBindings.emplace_back(nControlId, &field);
}
// Works like BindEdit; for an id without a control, TransferOut sets the field to false.
void TDialog::BindCheck(int nControlId, bool& field) {
    pDialog->checkBindings.emplace_back(nControlId, &field);
}

std::string TDialog::GetControlText(int nControlId) const {
    auto it = pDialog->controls.find(nControlId);
    if (it == pDialog->controls.end()) return std::string();
    QWidget* w = it->second.pWidget;
    if (auto* e = qobject_cast<QLineEdit*>(w)) return FromQt(e->text());
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return FromQt(e->toPlainText());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // For a wrapped button this returns the text as it was set, without the line breaks added
        // for display.
        const QVariant source = b->property(kWrappedTextProperty);
        return FromQt(source.isValid() ? source.toString() : b->text());
    }
    if (auto* l = qobject_cast<QLabel*>(w)) return FromQt(l->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) return FromQt(g->title());
    return std::string();
}

void TDialog::SetControlText(int nControlId, const std::string& text) {
    auto it = pDialog->controls.find(nControlId);
    if (it == pDialog->controls.end()) return;
    QWidget* w = it->second.pWidget;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(ToQt(text));
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        e->setPlainText(ToQt(text));
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        SetButtonText(*b, ToQt(text));
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(ToQt(text));
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(ToQt(text));
}

namespace {

// The kinds of control whose text can name a field. Push buttons, group boxes and edit fields are
// left out.
bool IsTextWidget(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w);
}

// The text beside a field (the nearest on its left in its row), else the nearest above it; null for none.
const QWidget* LabelWidget(const QWidget* dialog, const QWidget* field) {
    if (field->isHidden()) return nullptr; // nothing names a field the user cannot see
    const QRect f = field->geometry();
    const QWidget* left = nullptr;
    const QWidget* above = nullptr;
    // Direct children suffice, because every control of the table has the dialog itself as parent.
    for (const QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == field || w->isHidden() || !IsTextWidget(w)) continue;
        const QRect g = w->geometry();
        // The text may reach 4 pixels into the field, and the gap may be at most three field
        // heights. For a field that starts at 200 and is 20 high, the text's right edge must lie
        // between 140 and 204.
        const bool bBeside = g.right() <= f.left() + 4 && f.left() - g.right() <= 3 * f.height();
        // Sharing part of the field's height is enough to be in its row, so small differences in
        // alignment do no harm. Of several texts, the one reaching furthest right is nearest.
        if (g.top() <= f.bottom() && g.bottom() >= f.top() && bBeside) {
            if (!left || g.right() > left->geometry().right()) left = w;
        } else if (g.bottom() <= f.top() + 4 && g.left() <= f.right() && g.right() >= f.left()) {
            if (!above || g.bottom() > above->geometry().bottom()) above = w;
        }
    }
    // A text on the left wins even when one above is closer.
    return left ? left : above;
}

// The topmost text above a label that shares its columns: the heading of its group of fields.
const QWidget* HeadingWidget(const QWidget* dialog, const QWidget* label) {
    // Looks for the highest text and not the nearest, to pass over labels of other rows in
    // between. With texts at 10 and 40 above a label at 70, all in the same columns, the one at 10
    // is the heading.
    const QRect l = label->geometry();
    const QWidget* heading = nullptr;
    for (const QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == label || w->isHidden() || !IsTextWidget(w)) continue;
        const QRect g = w->geometry();
        if (g.bottom() <= l.top() + 4 && g.left() <= l.right() && g.right() >= l.left() &&
            (!heading || g.top() < heading->geometry().top()))
            heading = w;
    }
    return heading;
}

std::string WidgetText(const QWidget* w) {
    QString text;
    if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        const QVariant source = b->property(kWrappedTextProperty);
        text = source.isValid() ? source.toString() : b->text();
    }
    // Line breaks and runs of spaces become single spaces, so the text fits into one line of a
    // message.
    return FromQt(text.simplified());
}

} // namespace

std::string TDialog::ControlLabel(int nControlId) const {
    auto it = pDialog->controls.find(nControlId);
    // The dialog is tested before the stored widget pointer is used, as the controls are destroyed
    // with it.
    if (it == pDialog->controls.end() || !pDialog->pDialog) return std::string();
    const QWidget* label = LabelWidget(pDialog->pDialog, it->second.pWidget);
    return label ? WidgetText(label) : std::string();
}

std::string InvalidEntryMessage(const std::string& name) {
    // Surrounding and repeated white space goes: a name such as " Flow  rate " gives "Invalid
    // Entry: Flow rate", and one of spaces alone gives the plain message.
    const std::string simplified = FromQt(ToQt(name).simplified());
    return simplified.empty() ? std::string("Invalid Entry") : "Invalid Entry: " + simplified;
}

// Names the field by its label as laid out on the screen. If two line edits are both labelled
// "Length", under the headings "Inlet" and "Outlet", the first gives "Invalid Entry: Length
// (Inlet)".
std::string TDialog::InvalidEntryText(int nControlId) const {
    std::string label = ControlLabel(nControlId);
    if (label.empty()) return InvalidEntryMessage(label);
    // A label that other fields share (the same quantity in several columns) is told with its heading.
    bool bShared = false;
    for (const auto& [nOther, control] : pDialog->controls)
        bShared = bShared || (nOther != nControlId && qobject_cast<const QLineEdit*>(control.pWidget) &&
                              ControlLabel(nOther) == label);
    if (bShared) {
        // The lookup cannot miss here: a label that is not empty means that the id exists and the
        // dialog is still alive.
        const QWidget* own = LabelWidget(pDialog->pDialog, pDialog->controls.find(nControlId)->second.pWidget);
        const QWidget* heading = own ? HeadingWidget(pDialog->pDialog, own) : nullptr;
        const std::string text = heading ? WidgetText(heading) : std::string();
        if (!text.empty() && text != label) label += " (" + text + ")";
    }
    return InvalidEntryMessage(label);
}

bool TDialog::IsChecked(int nControlId) const {
    auto it = pDialog->controls.find(nControlId);
    if (it == pDialog->controls.end()) return false;
    auto* b = qobject_cast<QAbstractButton*>(it->second.pWidget);
    return b && b->isCheckable() && b->isChecked();
}

void TDialog::SetCheck(int nControlId, bool bChecked) {
    auto it = pDialog->controls.find(nControlId);
    if (it == pDialog->controls.end()) return;
    auto* b = qobject_cast<QAbstractButton*>(it->second.pWidget);
    // Does not run EvCommand, as setChecked emits no clicked signal. Checking a radio button
    // clears the others of its group, but Qt ignores the unchecking of a group's checked button;
    // another one has to be checked instead.
    if (b && b->isCheckable()) b->setChecked(bChecked);
}

void TDialog::EnableControl(int nControlId, bool bEnabled) {
    auto it = pDialog->controls.find(nControlId);
    if (it != pDialog->controls.end()) it->second.pWidget->setEnabled(bEnabled);
}

void TDialog::ShowControl(int nControlId, bool bVisible) {
    auto it = pDialog->controls.find(nControlId);
    if (it != pDialog->controls.end()) it->second.pWidget->setVisible(bVisible);
}

bool TDialog::HasControl(int nControlId) const {
    return pDialog->controls.count(nControlId) != 0;
}

bool TDialog::IsControlEnabled(int nControlId) const {
    auto it = pDialog->controls.find(nControlId);
    return it != pDialog->controls.end() && it->second.pWidget->isEnabled();
}

bool TDialog::IsControlVisible(int nControlId) const {
    auto it = pDialog->controls.find(nControlId);
    // Asks whether the control itself was hidden. isVisible() would be false for every control
    // until the dialog is on the screen.
    return it != pDialog->controls.end() && !it->second.pWidget->isHidden();
}

void TDialog::TransferIn() {
    for (auto& [id, field] : pDialog->editBindings)
        SetControlText(id, *field);
    // For radio buttons of one group, the last binding that is true wins, since each one checked
    // clears the one before.
    for (auto& [id, field] : pDialog->checkBindings)
        SetCheck(id, *field);
}

void TDialog::TransferOut() {
    for (auto& [id, field] : pDialog->editBindings)
        *field = GetControlText(id);
    for (auto& [id, field] : pDialog->checkBindings)
        *field = IsChecked(id);
}

// Execute calls this after the bound fields are loaded, so values set here replace them. Calling
// CloseWindow from here ends the dialog before it is shown.
void TDialog::SetupWindow() {}
// Asked on OK, before any field is copied back; returning false keeps the dialog open.
bool TDialog::CanClose() {
    return true;
}
// Receives the id of a clicked check box, radio button or push button, except for OK and Cancel,
// which are handled by the dialog itself.
void TDialog::EvCommand(int) {}

// The result is stored before done() ends the modal loop, as Execute reads it right after. Under a
// script, or before the dialog is visible, there is no loop to end and the flag alone makes
// Execute return.
void TDialog::CloseWindow(int nResult) {
    pDialog->bClosed = true;
    pDialog->nResult = nResult;
    if (!TScript::IsActive() && pDialog->pDialog && pDialog->pDialog->isVisible())
        pDialog->pDialog->done(nResult);
}

namespace {

// Gives one line per edit field, check box and radio button in table order, for example "101=abc"
// and then "102=1".
std::string ControlValues(TDialog& d, const TDialogDef& def) {
    std::string out;
    for (const TControlDef& c : def.controls) {
        if (c.nId == -1 || c.kind == TControlKind::Static || c.kind == TControlKind::GroupBox ||
            c.kind == TControlKind::PushButton || c.kind == TControlKind::DefPushButton)
            continue;
        std::string v =
            c.kind == TControlKind::Edit ? d.GetControlText(c.nId) : (d.IsChecked(c.nId) ? "1" : "0");
        out += std::to_string(c.nId) + "=" + v + "\n";
    }
    return out;
}

} // namespace

int TDialog::Execute() {
    CDialogImpl& d = *pDialog;
    if (!d.pDialog) return kIdCancel; // the owner's window is gone
    // Clears what the last run left, so that the same object can be executed again.
    d.bClosed = false;
    d.nResult = kIdCancel;
    TransferIn();
    SetupWindow();
    if (d.bClosed) return d.nResult;
    if (TScript::IsActive()) {
        int id = GetId();
        // Each turn takes one scripted answer, which stands for filling in fields and pressing one
        // button. A button that leaves the dialog open leads to the next turn, which needs another
        // answer for the same dialog id.
        for (;;) {
            TAnswer a;
            std::string what = "dialog " + std::to_string(id) + " \"" + script::Escape(d.sCaption) + "\"";
            bool ok = script::Take(
                {TAnswerKind::Dialog}, what, [id](const TAnswer& x) { return x.nDialogId == id; }, a);
            if (!ok) return kIdCancel;
            for (const auto& [cid, value] : a.fields) {
                auto it = d.controls.find(cid);
                // An unknown id fails the script, but the answer's other fields are still applied.
                if (it == d.controls.end()) {
                    script::Fail(what + " has no control " + std::to_string(cid));
                    continue;
                }
                if (it->second.kind == TControlKind::CheckBox ||
                    it->second.kind == TControlKind::RadioButton) {
                    // Only "1" means checked. EvCommand runs just when the state differs from the
                    // wanted one, so naming the present state has no effect.
                    bool want = value == "1";
                    if (IsChecked(cid) != want) {
                        SetCheck(cid, want);
                        EvCommand(cid); // as a click would
                    }
                } else {
                    SetControlText(cid, value);
                }
            }
            // Recorded after the fields are filled in and before the button acts, so each attempt
            // leaves its values, even one that CanClose turns down.
            TScriptRecord r;
            r.sKind = "dialog";
            r.sOwner = script::OwnerName(GetParent());
            r.sCaption = d.sCaption;
            r.nId = id;
            r.sText = ControlValues(*this, *d.pDef);
            r.x = a.nButton;
            script::Record(r);
            if (a.nButton == kIdCancel) return kIdCancel;
            if (a.nButton == kIdOk) {
                if (CanClose()) {
                    TransferOut();
                    return kIdOk;
                }
                // CanClose may have called CloseWindow itself; that result then counts, though OK
                // was not accepted.
                if (d.bClosed) return d.nResult;
                continue; // the close check keeps the dialog open
            }
            EvCommand(a.nButton);
            if (d.bClosed) return d.nResult;
        }
    }
    d.bExecuting = true;
    int rc = ExecModal(*d.pDialog);
    d.bExecuting = false;
    // Without CloseWindow the dialog ended through reject(), and rc is the kIdCancel passed there.
    return d.bClosed ? d.nResult : rc;
}

// ----- file dialogs -----

// "*.IP*;*.RA*" to Qt's space-separated patterns, each letter matched in either case.
QString CaseInsensitivePatterns(const std::string& patterns) {
    QStringList out;
    for (const QString& p : ToQt(patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString q;
        for (QChar c : p.trimmed()) {
            // A letter with two cases becomes a set of both, so "*.IP*" turns into "*.[iI][pP]*".
            // Digits, wildcards and letters without case are copied as they are.
            if (c.isLetter() && c.toLower() != c.toUpper())
                q += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
            else
                q += c;
        }
        out << q;
    }
    return out.join(QLatin1Char(' '));
}

namespace {

QStringList QtFilters(const TFileDialogRequest& req) {
    QStringList out;
    for (const TFileFilter& f : req.filters)
        out << ToQt(f.sDescription) + QStringLiteral(" (") + CaseInsensitivePatterns(f.sPatterns) +
                   QLatin1Char(')');
    // Keeps the list from being empty, which PrepareFileDialog relies on when it picks an entry by
    // position.
    if (out.isEmpty()) out << QStringLiteral("All Files (*)");
    return out;
}

void PrepareFileDialog(QFileDialog& dlg, const TFileDialogRequest& req) {
    // Set first, since Qt wants this option in place before the dialog's other properties are
    // changed.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    // Spares the user the bracketed patterns that CaseInsensitivePatterns makes; the list shows
    // just the descriptions.
    dlg.setOption(QFileDialog::HideNameFilterDetails, true);
    dlg.setWindowTitle(ToQt(req.sTitle));
    QStringList filters = QtFilters(req);
    dlg.setNameFilters(filters);
    // The request counts filters from 1. Of three filters, index 2 selects the second, while 0 or
    // 5 falls back on the first.
    int idx = req.nFilterIndex >= 1 && req.nFilterIndex <= filters.size() ? req.nFilterIndex - 1 : 0;
    dlg.selectNameFilter(filters.at(idx));
    if (!req.sInitialFolder.empty()) dlg.setDirectory(ToQt(req.sInitialFolder));
}

} // namespace

bool RunOpenFileDialog(TWindow* owner, const TFileDialogRequest& request, std::vector<std::string>& paths) {
    if (TScript::IsActive()) {
        TScriptRecord r;
        r.sKind = "open-file";
        r.sOwner = script::OwnerName(owner);
        r.sCaption = request.sTitle;
        r.sDetail = request.sInitialFolder;
        TAnswer a;
        // A FileCancel answer is taken and used up too, but gives false. The kind is read only
        // after Take has succeeded.
        bool ok = script::Take(
                      {TAnswerKind::OpenFiles, TAnswerKind::FileCancel},
                      "open-file dialog \"" + script::Escape(request.sTitle) + "\"",
                      [](const TAnswer&) { return true; }, a) &&
                  a.kind == TAnswerKind::OpenFiles;
        // The Qt dialog could not return several files here, so a script that gives none or more
        // than one is failed. The caller's list stays untouched and the record shows a cancel.
        if (ok && !request.bMultiSelect && a.paths.size() != 1) {
            script::Fail("open-file dialog \"" + script::Escape(request.sTitle) + "\" takes one file, not " +
                         std::to_string(a.paths.size()));
            ok = false;
        }
        if (ok) {
            paths = a.paths;
            for (const std::string& p : paths)
                r.sText += (r.sText.empty() ? "" : "\n") + p;
        }
        r.nId = ok ? kIdOk : kIdCancel;
        script::Record(r);
        return ok;
    }
    if (!EnsureQt()) return false;
    QFileDialog dlg(WidgetOf(owner));
    PrepareFileDialog(dlg, request);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(request.bMultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (ExecModal(dlg) != QDialog::Accepted) return false;
    // Cleared only once the dialog is accepted, so a cancelled one leaves the caller's list as it
    // was.
    paths.clear();
    for (const QString& f : dlg.selectedFiles())
        paths.push_back(FromQt(f));
    return !paths.empty();
}

bool RunSaveFileDialog(TWindow* owner, const TFileDialogRequest& request, std::string& path) {
    if (TScript::IsActive()) {
        TScriptRecord r;
        r.sKind = "save-file";
        r.sOwner = script::OwnerName(owner);
        r.sCaption = request.sTitle;
        r.sDetail = request.sProposedName;
        TAnswer a;
        bool ok = script::Take(
                      {TAnswerKind::SaveFile, TAnswerKind::FileCancel},
                      "save-file dialog \"" + script::Escape(request.sTitle) + "\"",
                      [](const TAnswer&) { return true; }, a) &&
                  a.kind == TAnswerKind::SaveFile;
        // The caller's path changes only on a real answer; after a cancel it keeps its value.
        if (ok) {
            path = a.sText;
            r.sText = path;
        }
        r.nId = ok ? kIdOk : kIdCancel;
        script::Record(r);
        return ok;
    }
    if (!EnsureQt()) return false;
    QFileDialog dlg(WidgetOf(owner));
    PrepareFileDialog(dlg, request);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // Qt adds the suffix to a name typed without one. A "*" is a wildcard and no extension, and
    // would otherwise end up in the file name.
    if (!request.sDefaultExtension.empty() && request.sDefaultExtension != "*")
        dlg.setDefaultSuffix(ToQt(request.sDefaultExtension));
    // Comes after PrepareFileDialog has set the folder, so the proposed name is offered there.
    if (!request.sProposedName.empty()) dlg.selectFile(ToQt(request.sProposedName));
    if (ExecModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    path = FromQt(dlg.selectedFiles().first());
    return true;
}

// ----- text editor -----

bool RunTextEditor(TWindow* owner, const std::string& title, const std::string& initialText,
                   std::string& text) {
    if (TScript::IsActive()) {
        TScriptRecord r;
        r.sKind = "text-editor";
        r.sOwner = script::OwnerName(owner);
        r.sCaption = title;
        TAnswer a;
        bool ok = script::Take(
                      {TAnswerKind::TextEditor}, "text editor \"" + script::Escape(title) + "\"",
                      [](const TAnswer&) { return true; }, a) &&
                  !a.bCancel;
        // On a cancel the caller's text is left alone and the record carries no text.
        if (ok) {
            text = a.sText;
            r.sText = text;
        }
        r.nId = ok ? kIdOk : kIdCancel;
        script::Record(r);
        return ok;
    }
    if (!EnsureQt()) return false;
    QDialog dlg(WidgetOf(owner));
    dlg.setWindowTitle(ToQt(title));
    QVBoxLayout* layout = new QVBoxLayout(&dlg);
    QPlainTextEdit* edit = new QPlainTextEdit(ToQt(initialText), &dlg);
    QDialogButtonBox* bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(bb, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(bb, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(edit);
    layout->addWidget(bb);
    dlg.resize(600, 400);
    if (ExecModal(dlg) != QDialog::Accepted) return false;
    // The edit field belongs to dlg and lives until the function returns, so it can still be read
    // after the dialog has closed.
    text = FromQt(edit->toPlainText());
    return true;
}
