// Application, frame window, the backing image, the scripted message loop and the polling point.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QIcon>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QSvgRenderer>
#include <QThread>
#include <QTimerEvent>
#include <QUrl>

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

#include "platform/internal.h"
#include "platform/polling.h"
#include "platform/thread.h"

// ----- Qt start-up, threads, program folder -----

namespace {
// Captured while the program's static objects are initialised, so it is the id of the thread that
// runs the initialisers, normally the one that goes on to main.
const std::thread::id gUiThread = std::this_thread::get_id();
// QApplication keeps references to argc and argv for its whole life, so they are static rather
// than locals of EnsureQt.
int gQtArgc = 1;
char gQtArg0[] = "tolvex";
char* gQtArgv[] = {gQtArg0, nullptr};
} // namespace

bool IsUserInterfaceThread() {
    return std::this_thread::get_id() == gUiThread;
}

// True when a Qt application that can show windows exists or could be made. A worker thread gets
// true once it exists but never creates it, and an existing QCoreApplication without a user
// interface gives false.
bool EnsureQt() {
    if (QCoreApplication::instance())
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (!IsUserInterfaceThread()) return false;
    // Qt picks its platform plug-in while the QApplication is constructed, so the variable has to
    // be set before that. A platform or display named in the environment wins over the offscreen
    // choice.
    if (TScript::IsActive() && !std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication* app = new QApplication(gQtArgc, gQtArgv); // lives for the rest of the run
    // The loop is ended through PostQuitMessage; hiding the last window must not end it as well.
    app->setQuitOnLastWindowClosed(false);
    return true;
}

QString ToQt(const std::string& s) {
    return QString::fromLocal8Bit(s.data(), qsizetype(s.size()));
}
std::string FromQt(const QString& s) {
    QByteArray b = s.toLocal8Bit();
    return std::string(b.constData(), std::size_t(b.size()));
}

// The folder keeps its final slash, so a file name can be appended directly: "/opt/x/prog" gives
// "/opt/x/". An override is returned as it stands, and a link that cannot be read gives "./".
std::string GetProgramFolder() {
    std::string over = script::ProgramFolderOverride();
    if (!over.empty()) return over;
    std::vector<char> buf(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return "./";
        // readlink cuts a long path without an error and adds no terminating zero. A result that
        // fills the buffer may therefore be cut; it is read again with twice the room (4096, 8192,
        // ...).
        if (std::size_t(n) < buf.size()) {
            std::string exe(buf.data(), std::size_t(n));
            std::size_t slash = exe.rfind('/');
            return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
        }
        buf.resize(buf.size() * 2);
    }
}

// ----- quit -----

namespace {
// The quit state is set by PostQuitMessage and reset at the start of TApplication::Run.
// gLoopRunning is true just while Qt's own loop runs, which tells PostQuitMessage whether there is
// a loop to end.
bool gQuitPosted = false;
int gQuitCode = 0;
bool gLoopRunning = false;
TApplication* gApp = nullptr;
long gPollCount = 0;
unsigned gLastPolledKey = 0;
unsigned gLastPolledChar = 0;
} // namespace

// True while PollPass takes events. The client widget then shows its image as it is instead of
// calling the program's Paint in the middle of a computation.
bool gInPollPass = false;

// Sets the flag and the code in both modes. The scripted loop of Run looks at the flag after the
// current event, and a quit posted before the loop starts makes Run skip the loop.
void PostQuitMessage(int nExitCode) {
    gQuitPosted = true;
    gQuitCode = nExitCode;
    TScriptRecord r;
    r.sKind = "quit";
    r.nId = nExitCode;
    script::Record(r);
    // The exit is queued rather than called at once, so that the handler that asked for it returns
    // to the event loop first.
    if (gLoopRunning && !TScript::IsActive() && QCoreApplication::instance())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [nExitCode] { QCoreApplication::exit(nExitCode); },
            Qt::QueuedConnection);
}

bool IsQuitPosted() {
    return gQuitPosted;
}

TApplication* GetApplication() {
    return gApp;
}

void ShowWaitCursor() {
    TScriptRecord r;
    r.sKind = "cursor";
    r.sDetail = "wait";
    script::Record(r);
    if (!TScript::IsActive() && EnsureQt()) {
        // Qt stacks override cursors. Taking one off before setting the new one keeps repeated
        // calls from piling them up.
        QApplication::restoreOverrideCursor();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

void ShowArrowCursor() {
    TScriptRecord r;
    r.sKind = "cursor";
    r.sDetail = "arrow";
    script::Record(r);
    // Empties the whole stack, so that one call brings the arrow back however many override
    // cursors were set.
    if (!TScript::IsActive() && EnsureQt())
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
}

// ----- key translation -----

namespace {

// The keys other than letters, digits and F1-F12, with their Qt codes (the first of two Qt codes is the one a
// key press of ours is delivered as).
struct TQtKey {
    int nQt;
    unsigned nKey;
};
constexpr TQtKey kQtKeys[] = {
    {Qt::Key_Backspace, kKeyBack}, {Qt::Key_Tab, kKeyTab},           {Qt::Key_Return, kKeyReturn},
    {Qt::Key_Enter, kKeyReturn},   {Qt::Key_Shift, kKeyShift},       {Qt::Key_Control, kKeyControl},
    {Qt::Key_Alt, kKeyAlt},        {Qt::Key_Escape, kKeyEscape},     {Qt::Key_Space, kKeySpace},
    {Qt::Key_PageUp, kKeyPageUp},  {Qt::Key_PageDown, kKeyPageDown}, {Qt::Key_End, kKeyEnd},
    {Qt::Key_Home, kKeyHome},      {Qt::Key_Left, kKeyLeft},         {Qt::Key_Up, kKeyUp},
    {Qt::Key_Right, kKeyRight},    {Qt::Key_Down, kKeyDown},         {Qt::Key_Insert, kKeyInsert},
    {Qt::Key_Delete, kKeyDelete},  {Qt::Key_Plus, kKeyPlus},         {Qt::Key_Minus, kKeyMinus},
};

// The program's code for a Qt key, 0 when it has none. For example Qt::Key_F3 gives 112 + 2 = 114;
// letters come out as upper-case codes whatever the modifiers.
unsigned KeyFromQt(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return unsigned('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return unsigned('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return unsigned(kKeyF1 + (key - Qt::Key_F1));
    for (const TQtKey& k : kQtKeys)
        if (k.nQt == key) return k.nKey;
    return 0;
}

// The Qt code of a key (Qt::Key_unknown for none).
int QtFromKey(unsigned key) {
    if (key >= 'A' && key <= 'Z') return Qt::Key_A + int(key - 'A');
    if (key >= '0' && key <= '9') return Qt::Key_0 + int(key - '0');
    // The upper bound is exclusive: F1 to F12 are 112 to 123.
    if (key >= kKeyF1 && key < kKeyF1 + 12) return Qt::Key_F1 + int(key - kKeyF1);
    for (const TQtKey& k : kQtKeys)
        if (k.nKey == key) return k.nQt;
    return Qt::Key_unknown;
}

// The character a key types under the modifiers (as the scripted mode assumes a US layout); 0 for none.
unsigned CharOfKey(unsigned key, unsigned mods) {
    if (mods & kModAlt) return 0;
    // Control goes before Shift and gives the control character: Ctrl+C is 'C' - 'A' + 1 = 3.
    // Without it the letter is upper-case with Shift and lower-case otherwise.
    if (key >= 'A' && key <= 'Z')
        return (mods & kModControl) ? key - 'A' + 1 : ((mods & kModShift) ? key : key - 'A' + 'a');
    if ((key >= '0' && key <= '9') || key == kKeySpace || key == kKeyReturn || key == kKeyBack ||
        key == kKeyEscape || key == kKeyTab)
        return key;
    return 0;
}

// The result combines the kMod flags. Key events leave out the buttons, so their flags never hold
// a button state.
unsigned ModifiersFromQt(Qt::KeyboardModifiers m, Qt::MouseButtons b = Qt::NoButton) {
    unsigned f = 0;
    if (m & Qt::ShiftModifier) f |= kModShift;
    if (m & Qt::ControlModifier) f |= kModControl;
    if (m & Qt::AltModifier) f |= kModAlt;
    if (b & Qt::LeftButton) f |= kModLButton;
    if (b & Qt::RightButton) f |= kModRButton;
    return f;
}

// F1 pressed while a menu of the frame is open: the frame's EvEnterIdle decides; when it asks for the choice,
// the menu gets Enter and chooses its highlighted item.
class CMenuHelpFilter : public QObject {
  public:
    explicit CMenuHelpFilter(TFrameWindow* owner) : pOwner(owner) {}
    bool eventFilter(QObject* obj, QEvent* e) override {
        // False hands the event on, so other keys, and an F1 that EvEnterIdle does not take, reach
        // the menu as usual.
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_F1) return false;
        QMenu* menu = qobject_cast<QMenu*>(obj);
        if (!menu || !pOwner->EvEnterIdle(kIdleSourceMenu, true)) return false;
        // Posted, not sent: the menu gets Enter from the event loop after this filter has
        // returned. Qt owns a posted event and deletes it.
        QCoreApplication::postEvent(menu, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        return true;
    }

  private:
    TFrameWindow* pOwner;
};

// The menu bar keeps the keyboard after a menu was closed with one Escape (its title stays highlighted until
// a second Escape). An accelerator typed then leaves that state, gives the keyboard back to the client area and
// runs its command, as it does from the client area.
class CMenuBarKeyFilter : public QObject {
  public:
    CMenuBarKeyFilter(TFrameWindow* owner, QWidget* client) : pOwner(owner), pClient(client) {}
    bool eventFilter(QObject* obj, QEvent* e) override {
        // Qt asks with ShortcutOverride before it delivers the key press. Both are handled here,
        // since an override left unaccepted could let a shortcut of the menu bar take the key
        // first.
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return false;
        const QKeyEvent* k = static_cast<QKeyEvent*>(e);
        const int cmd = pOwner->TranslateAccelerator(KeyFromQt(k->key()), ModifiersFromQt(k->modifiers()));
        if (cmd == 0) return false;
        e->accept();
        if (e->type() == QEvent::ShortcutOverride) return true; // delivered as a key press to the bar
        // The highlighted title is cleared and the focus moved before the command is sent, so the
        // command already runs with the client area in charge of the keyboard.
        if (auto* bar = qobject_cast<QMenuBar*>(obj)) bar->setActiveAction(nullptr);
        if (pClient) pClient->setFocus(Qt::OtherFocusReason);
        pOwner->SendCommand(cmd);
        return true;
    }

  private:
    TFrameWindow* pOwner;
    QWidget* pClient;
};

} // namespace

// ----- widgets -----

class CClientWidget;

// The Qt side of a frame: main window, client widget, menu actions, timers and the backing image.
// Program drawing goes into the image, and the client widget merely copies it to the screen; that
// is why painting also works in the scripted mode, where no window is shown.
class TFrameWindow::CFrameImpl {
  public:
    struct CItem {
        // Not owned by the map: the action is a child of its menu or of the menu bar.
        QAction* pAction = nullptr;
        QMenu* pParent = nullptr; // null: the item sits in the menu bar
    };

    explicit CFrameImpl(TFrameWindow* owner);
    ~CFrameImpl();
    void ResizeBacking(int w, int h, bool bNotify);
    void DoPaint();
    void BuildMenu();
    CItem* Item(int id) {
        auto it = items.find(id);
        return it == items.end() ? nullptr : &it->second;
    }
    const CItem* Item(int id) const {
        auto it = items.find(id);
        return it == items.end() ? nullptr : &it->second;
    }
    QAction* NewAction(const std::string& text, int id, unsigned flags, QObject* parent);
    static void SetMenuCheck(QAction* a, bool bChecked); // checkable only while checked
    void RecordMenu(const char* what, int id, const std::string& text = std::string()) {
        TScriptRecord r;
        r.sKind = "menu";
        r.sDetail = what;
        r.nId = id;
        r.sText = text;
        script::Record(r);
    }

    TFrameWindow* pOwner;
    std::unique_ptr<QMainWindow> pMain;
    // The filters are declared after pMain and so destroyed before it; Qt drops a destroyed filter
    // from the objects it watched.
    std::unique_ptr<CMenuHelpFilter> pMenuHelpFilter;
    std::unique_ptr<CMenuBarKeyFilter> pMenuBarKeyFilter;
    // Owned by pMain as its central widget.
    CClientWidget* pClient = nullptr;
    QImage backing;
    // bInvalid says that the image is out of date, bErase that it is to be filled with white
    // before Paint. Both start true, so the first paint draws everything.
    bool bInvalid = true;
    bool bErase = true;
    // Set while Paint runs; UpdateWindow and the client widget's paintEvent test it so that Paint
    // is not entered again from within itself.
    bool bPainting = false;
    std::string sCaption;
    const TMenuDef* pMenuDef = nullptr;
    const TAccelTableDef* pAccel = nullptr;
    // Items by command id. When a menu holds an id more than once, the first item is the one
    // listed.
    std::map<int, CItem> items;
    std::map<unsigned, int> timerQtIds; // our id -> Qt timer id (0 in the scripted mode)
    std::map<unsigned, unsigned> timerPeriods;
    bool bAcceptDrops = false;
    // Copies of the image's size for GetClientRect. They are atomic because a client DC on a
    // worker thread asks for the size while the user-interface thread may be replacing the image.
    std::atomic<int> nClientWidth{0}, nClientHeight{0};
};

// Turns Qt's events on the client area into calls of the frame's Ev methods and shows the backing
// image. It holds no state of its own beyond the pointer to the frame's data, which it does not
// own.
class CClientWidget : public QWidget {
  public:
    CClientWidget(TFrameWindow::CFrameImpl* impl, QWidget* parent) : QWidget(parent), pImpl(impl) {
        setFocusPolicy(Qt::StrongFocus);
        // paintEvent draws the image over the widget, so Qt need not clear the background first,
        // which would flicker.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // With tracking on, moves arrive while no button is down, which EvMouseMove needs to
        // follow a free pointer.
        setMouseTracking(true);
    }
    TFrameWindow::CFrameImpl* pImpl;

  protected:
    bool event(QEvent* e) override {
        LeaveVectorStateClean(); // the handlers below run the program's commands
        // Accelerators come before the menu bar's own shortcuts (Alt+F may be a command).
        if (e->type() == QEvent::ShortcutOverride) {
            QKeyEvent* k = static_cast<QKeyEvent*>(e);
            if (pImpl->pOwner->TranslateAccelerator(KeyFromQt(k->key()), ModifiersFromQt(k->modifiers())) !=
                0) {
                e->accept();
                return true;
            }
        }
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent*) override {
        // When a paint arrives during a polling pass or inside Paint, the present image is shown
        // and bInvalid stays set, so the real painting is made up for later.
        if (pImpl->bInvalid && !gInPollPass && !pImpl->bPainting) pImpl->DoPaint();
        QPainter p(this);
        p.drawImage(0, 0, pImpl->backing);
    }
    void resizeEvent(QResizeEvent*) override {
        // The scripted mode keeps its client size fixed unless the script resizes the window.
        if (!TScript::IsActive()) pImpl->ResizeBacking(width(), height(), true);
    }
    // An accelerator uses the key up: neither EvKeyDown nor EvChar follows. Otherwise EvKeyDown
    // comes first and EvChar after it. A key without a code, such as an accented letter, gives
    // EvChar alone; an arrow key gives EvKeyDown alone.
    void keyPressEvent(QKeyEvent* k) override {
        unsigned key = KeyFromQt(k->key());
        unsigned mods = ModifiersFromQt(k->modifiers());
        int cmd = pImpl->pOwner->TranslateAccelerator(key, mods);
        if (cmd != 0) {
            pImpl->pOwner->SendCommand(cmd);
            return;
        }
        if (key != 0) pImpl->pOwner->EvKeyDown(key, 1, mods);
        QString t = k->text();
        if (!t.isEmpty()) pImpl->pOwner->EvChar(t.at(0).unicode(), 1, mods);
    }
    void mousePressEvent(QMouseEvent* m) override {
        TPoint p{int(m->position().x()), int(m->position().y())};
        // On a press Qt's buttons() already includes the button that went down; on a release it no
        // longer includes the one that went up.
        unsigned f = ModifiersFromQt(m->modifiers(), m->buttons());
        if (m->button() == Qt::LeftButton)
            pImpl->pOwner->EvLButtonDown(f, p);
        else if (m->button() == Qt::RightButton)
            pImpl->pOwner->EvRButtonDown(f, p);
    }
    void mouseReleaseEvent(QMouseEvent* m) override {
        TPoint p{int(m->position().x()), int(m->position().y())};
        unsigned f = ModifiersFromQt(m->modifiers(), m->buttons());
        if (m->button() == Qt::LeftButton)
            pImpl->pOwner->EvLButtonUp(f, p);
        else if (m->button() == Qt::RightButton)
            pImpl->pOwner->EvRButtonUp(f, p);
    }
    void mouseDoubleClickEvent(QMouseEvent* m) override {
        TPoint p{int(m->position().x()), int(m->position().y())};
        unsigned f = ModifiersFromQt(m->modifiers(), m->buttons());
        if (m->button() == Qt::LeftButton)
            pImpl->pOwner->EvLButtonDblClk(f, p);
        else if (m->button() == Qt::RightButton)
            pImpl->pOwner->EvRButtonDblClk(f, p);
    }
    void mouseMoveEvent(QMouseEvent* m) override {
        pImpl->pOwner->EvMouseMove(ModifiersFromQt(m->modifiers(), m->buttons()),
                                   TPoint{int(m->position().x()), int(m->position().y())});
    }
    void leaveEvent(QEvent*) override { pImpl->pOwner->EvMouseLeave(); }
    void dragEnterEvent(QDragEnterEvent* e) override {
        // Accepting the enter event is what makes Qt deliver the drop later.
        if (pImpl->bAcceptDrops && e->mimeData()->hasUrls()) e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override {
        if (!pImpl->bAcceptDrops) return;
        std::vector<std::string> paths;
        // Addresses that are not local files are skipped, and a drop without a local file does not
        // reach EvDropFiles.
        for (const QUrl& u : e->mimeData()->urls())
            if (u.isLocalFile()) paths.push_back(FromQt(u.toLocalFile()));
        e->acceptProposedAction();
        if (!paths.empty()) pImpl->pOwner->EvDropFiles(paths);
    }
    // Translates Qt's timer id back to the program's and calls EvTimer. The loop must be left
    // right after the call, because the handler may set or kill timers and so change the map being
    // walked.
    void timerEvent(QTimerEvent* t) override {
        for (const auto& [id, qtId] : pImpl->timerQtIds)
            if (qtId == t->timerId()) {
                pImpl->pOwner->EvTimer(id);
                return;
            }
    }
};

class CMainWidget : public QMainWindow {
  public:
    explicit CMainWidget(TFrameWindow* owner) : pOwner(owner) {}
    TFrameWindow* pOwner;

  protected:
    // Qt's own closing is refused here. CloseWindow asks CanClose and then quits or hides, so the
    // title bar button and the program's own close command go the same way.
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        pOwner->CloseWindow();
    }
};

TFrameWindow::CFrameImpl::CFrameImpl(TFrameWindow* owner) : pOwner(owner) {
    // Qt aborts when a widget is made without an application, so this comes before the first one.
    EnsureQt();
    pMain = std::make_unique<CMainWidget>(owner);
    pClient = new CClientWidget(this, pMain.get());
    pMain->setCentralWidget(pClient);
    // No EvSize here: the owner is still being constructed and its pFrame is not set yet.
    ResizeBacking(1000, 700, false);
    // The menu bar takes its height from the main window; adding it leaves 700 for the client
    // area.
    pMain->resize(1000, 700 + pMain->menuBar()->sizeHint().height());
}

// This body runs before the members go, so pClient still exists. An id of 0 stands for a scripted
// timer, which has no Qt timer to stop.
TFrameWindow::CFrameImpl::~CFrameImpl() {
    for (const auto& [id, qtId] : timerQtIds)
        if (qtId) pClient->killTimer(qtId);
}

// Replaces the image by one of the new size, keeping the old contents at the top left and white
// elsewhere. Sizes below 1 become 1.
void TFrameWindow::CFrameImpl::ResizeBacking(int w, int h, bool bNotify) {
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    // An unchanged size returns without EvSize or a new paint. Resize relies on this: Qt's resize
    // event may already have done the work when Resize calls this method itself.
    if (!backing.isNull() && backing.width() == w && backing.height() == h) return;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    if (!backing.isNull()) {
        QPainter p(&img);
        p.drawImage(0, 0, backing);
    }
    backing = img;
    nClientWidth = w;
    nClientHeight = h;
    bInvalid = true;
    bErase = true;
    // Comes last, so that the handler finds the new image and GetClientRect already gives the new
    // size.
    if (bNotify) pOwner->EvSize(TSize{w, h});
}

void TFrameWindow::CFrameImpl::DoPaint() {
    // Queued worker drawing goes into the image first; served after the paint, it would land on
    // top of the newer picture.
    FlushWorkerDrawing();
    bPainting = true;
    bool erase = bErase;
    // The flags are cleared before Paint, so that an Invalidate called from within Paint stays in
    // force for another pass.
    bInvalid = false;
    bErase = false;
    if (erase) backing.fill(Qt::white);
    {
        // The block ends the device context while bPainting is still set.
        CDeviceDC dc(std::make_unique<CRasterDevice>(&backing, &backing, pOwner));
        pOwner->Paint(dc, erase, TRect{0, 0, backing.width(), backing.height()});
    }
    bPainting = false;
}

QAction* TFrameWindow::CFrameImpl::NewAction(const std::string& text, int id, unsigned flags,
                                             QObject* parent) {
    QAction* a = new QAction(ToQt(text), parent);
    a->setData(id);
    SetMenuCheck(a, (flags & kMenuChecked) != 0);
    a->setEnabled((flags & kMenuGrayed) == 0);
    TFrameWindow* owner = pOwner;
    // Connects the action to SendCommand of the frame, so a menu choice takes the same way as an
    // accelerator. Qt toggles a checkable action before it emits triggered; as checked items alone
    // are checkable here, setting the mark again restores the state before the click.
    QObject::connect(a, &QAction::triggered, [owner, id, a](bool) {
        // The check mark belongs to the program: undo Qt's own toggling.
        if (a->isCheckable()) a->setChecked(true);
        LeaveVectorStateClean();
        owner->SendCommand(id);
    });
    return a;
}

// Only a checked item is checkable: Qt draws an empty box beside every checkable item that is not checked,
// and an unchecked menu item shows nothing.
void TFrameWindow::CFrameImpl::SetMenuCheck(QAction* a, bool bChecked) {
    a->setCheckable(bChecked);
    a->setChecked(bChecked);
}

// Builds the menu from the flat list of the definition, in which Popup opens a level and End
// closes it. With Popup, Item 101, End, Item 102 the first item lands in the popup and the second
// in the menu bar. Without a definition the bar stays empty.
void TFrameWindow::CFrameImpl::BuildMenu() {
    QMenuBar* bar = pMain->menuBar();
    bar->clear();
    items.clear();
    // The bar stays the same object when the menu is built again, so its filter is installed once;
    // popups are new and get theirs each time.
    if (!pMenuBarKeyFilter) {
        pMenuBarKeyFilter = std::make_unique<CMenuBarKeyFilter>(pOwner, pClient);
        bar->installEventFilter(pMenuBarKeyFilter.get());
    }
    if (!pMenuDef) return;
    std::vector<QMenu*> stack; // open popups; empty: the menu bar
    for (const TMenuItemDef& def : pMenuDef->items) {
        QMenu* parent = stack.empty() ? nullptr : stack.back();
        switch (def.kind) {
        case TMenuItemKind::Popup: {
            QMenu* m = parent ? parent->addMenu(ToQt(def.pszText ? def.pszText : ""))
                              : bar->addMenu(ToQt(def.pszText ? def.pszText : ""));
            if (!pMenuHelpFilter) pMenuHelpFilter = std::make_unique<CMenuHelpFilter>(pOwner);
            m->installEventFilter(pMenuHelpFilter.get());
            stack.push_back(m);
            break;
        }
        case TMenuItemKind::End:
            // A surplus End is ignored and leaves the level at the menu bar.
            if (!stack.empty()) stack.pop_back();
            break;
        case TMenuItemKind::Separator:
            if (parent)
                parent->addSeparator();
            else
                bar->addSeparator();
            break;
        case TMenuItemKind::Item: {
            QAction* a = NewAction(def.pszText ? def.pszText : "", def.nCommandId, def.fFlags,
                                   parent ? static_cast<QObject*>(parent) : bar);
            if (parent)
                parent->addAction(a);
            else
                bar->addAction(a);
            // Later items with the same id, and items with id 0, are shown and can be chosen, but
            // the methods that look an item up by id do not find them.
            if (def.nCommandId != 0 && !items.count(def.nCommandId)) items[def.nCommandId] = CItem{a, parent};
            break;
        }
        }
    }
}

QWidget* WidgetOf(TWindow* window);
TFrameWindow* AsFrame(TWindow* window) {
    return dynamic_cast<TFrameWindow*>(window);
}
// The pointer is to the member itself, so it stays valid when ResizeBacking assigns a new image to
// it.
QImage* BackingImageOf(TFrameWindow& window) {
    return &window.FrameImpl()->backing;
}
// update() merely asks for a paint event and Qt merges several requests into one, so frequent
// calls cost little. The scripted mode has no screen to refresh.
void ScheduleRepaint(TFrameWindow& window) {
    if (window.FrameImpl()->pClient && !TScript::IsActive()) window.FrameImpl()->pClient->update();
}

namespace {

// Width the menu bar needs to show every top-level item without the overflow chevron.
int MenuBarFullWidth(QMenuBar& bar) {
    QStyle* style = bar.style();
    const int spacing = style->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, &bar);
    // The frame and the margin occur on both sides of the bar, hence the factor 2.
    int w = 2 * (style->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, &bar) +
                 style->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, &bar));
    for (QAction* a : bar.actions()) {
        if (!a->isVisible()) continue;
        QStyleOptionMenuItem opt;
        opt.initFrom(&bar);
        opt.menuItemType = a->isSeparator() ? QStyleOptionMenuItem::Separator : QStyleOptionMenuItem::Normal;
        opt.text = a->text();
        // TextShowMnemonic leaves the '&' that marks a shortcut letter out of the width.
        const QSize text = bar.fontMetrics().size(Qt::TextShowMnemonic, a->text());
        w += style->sizeFromContents(QStyle::CT_MenuBarItem, &opt, text, &bar).width() + spacing;
    }
    return w + 8; // a little slack so that rounding never brings the chevron back
}

// The first window is as wide as its menu bar (within the screen), so that no item hides behind a chevron.
void OpenAtFirstSize(QMainWindow& main) {
    QMenuBar* bar = main.menuBar();
    // Widens to the menu bar but never narrows for it; the screen limits below have the last word.
    // With a window of 1000, a bar of 1200 and 1024 available, the width is 1200 and then 1024 -
    // 16 = 1008.
    int w = std::max(main.width(), MenuBarFullWidth(*bar));
    int h = main.height();
    if (const QScreen* screen = main.screen()) {
        const QRect avail = screen->availableGeometry();
        // Leave room for the window frame the window manager adds.
        w = std::min(w, avail.width() - 16);
        h = std::min(h, avail.height() - 48);
    }
    if (w != main.width() || h != main.height()) main.resize(w, h);
}

} // namespace

QWidget* FrameWidget(TFrameWindow& window) {
    return window.FrameImpl()->pMain.get();
}

void OpenAtFirstSize(TFrameWindow& window) {
    OpenAtFirstSize(*window.FrameImpl()->pMain);
}

// ----- TWindow -----

TWindow::TWindow(TWindow* parent) : pParent(parent) {}
TWindow::~TWindow() = default;
std::string TWindow::OwnerName() const {
    return "window";
}

// ----- TFrameWindow -----

TFrameWindow::TFrameWindow(TWindow* parent, const std::string& title)
    : TWindow(parent), pFrame(std::make_unique<CFrameImpl>(this)) {
    // Set directly rather than through SetCaption, so the first title leaves no "caption" record.
    pFrame->sCaption = title;
    pFrame->pMain->setWindowTitle(ToQt(title));
}

TFrameWindow::~TFrameWindow() {
    DropWorkerDrawing(this); // what workers drew and the window did not show yet has nowhere to go
}

void TFrameWindow::SetCaption(const std::string& caption) {
    pFrame->sCaption = caption;
    pFrame->pMain->setWindowTitle(ToQt(caption));
    TScriptRecord r;
    r.sKind = "caption";
    r.sOwner = OwnerName();
    r.sText = caption;
    script::Record(r);
}

std::string TFrameWindow::GetCaption() const {
    return pFrame->sCaption;
}

std::string TFrameWindow::OwnerName() const {
    // The program has one top-level frame, the main window (also while it is being constructed).
    return GetParent() == nullptr ? "main" : "window";
}

namespace {
// Renders the SVG once per size, so each is drawn sharply instead of scaled. A missing or invalid
// SVG gives a null icon, on which SetIcon and SetIconSm keep the window's present one while still
// recording the call.
QIcon IconFromSvg(const TIconDef& icon) {
    QIcon out;
    if (!icon.pszSvg) return out;
    QSvgRenderer renderer(QByteArray(icon.pszSvg));
    if (!renderer.isValid()) return out;
    for (int size : {16, 32, 48}) {
        QPixmap pm(size, size);
        // A new pixmap has undefined contents, so it is cleared before the transparent picture is
        // drawn on it.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        renderer.render(&p);
        // The painter has to finish before the pixmap is copied into the icon.
        p.end();
        out.addPixmap(pm);
    }
    return out;
}
} // namespace

void TFrameWindow::SetIcon(const TIconDef& icon) {
    QIcon qi = IconFromSvg(icon);
    if (!qi.isNull()) pFrame->pMain->setWindowIcon(qi);
    TScriptRecord r;
    r.sKind = "icon";
    r.nId = icon.nId;
    r.sDetail = "large";
    script::Record(r);
}

void TFrameWindow::SetIconSm(const TIconDef& icon) {
    // One icon set serves both sizes; the small icon comes last, as the title bar shows it.
    QIcon qi = IconFromSvg(icon);
    if (!qi.isNull()) pFrame->pMain->setWindowIcon(qi);
    TScriptRecord r;
    r.sKind = "icon";
    r.nId = icon.nId;
    r.sDetail = "small";
    script::Record(r);
}

// Keeps the address of the definition, not a copy: it must outlive its use by the frame, since
// GetMenuName reads it later. The checks and the enabled states start afresh from the definition's
// flags.
void TFrameWindow::AssignMenu(const TMenuDef& menu) {
    pFrame->pMenuDef = &menu;
    pFrame->BuildMenu();
    pFrame->RecordMenu("assign", 0, menu.pszName ? menu.pszName : "");
}

void TFrameWindow::SetAccelerators(const TAccelTableDef& table) {
    // Kept by address like the menu; TranslateAccelerator reads the table at every key, so it has
    // to stay alive as long as the frame uses it.
    pFrame->pAccel = &table;
    TScriptRecord r;
    r.sKind = "accelerators";
    r.nId = table.nId;
    script::Record(r);
}

// Returns false and records nothing when no listed item has the id. An existing item is recorded
// even if its state does not change.
bool TFrameWindow::CheckMenuItem(int nCommandId, bool bChecked) {
    CFrameImpl::CItem* it = pFrame->Item(nCommandId);
    if (!it) return false;
    CFrameImpl::SetMenuCheck(it->pAction, bChecked);
    pFrame->RecordMenu(bChecked ? "check" : "uncheck", nCommandId);
    return true;
}

bool TFrameWindow::EnableMenuItem(int nCommandId, bool bEnabled) {
    CFrameImpl::CItem* it = pFrame->Item(nCommandId);
    if (!it) return false;
    it->pAction->setEnabled(bEnabled);
    pFrame->RecordMenu(bEnabled ? "enable" : "disable", nCommandId);
    return true;
}

// Puts the new item, enabled and unchecked, into the same popup or menu bar as the item nBeforeId,
// directly before it. False, with nothing changed, when that item does not exist.
bool TFrameWindow::InsertMenuItemBefore(int nBeforeId, int nCommandId, const std::string& text) {
    CFrameImpl::CItem* before = pFrame->Item(nBeforeId);
    if (!before) return false;
    QMenuBar* bar = pFrame->pMain->menuBar();
    QObject* parent = before->pParent ? static_cast<QObject*>(before->pParent) : bar;
    QAction* a = pFrame->NewAction(text, nCommandId, 0, parent);
    if (before->pParent)
        before->pParent->insertAction(before->pAction, a);
    else
        bar->insertAction(before->pAction, a);
    // An id that was already listed keeps pointing to its earlier item. Adding to a std::map
    // leaves the pointer before valid.
    if (!pFrame->items.count(nCommandId)) pFrame->items[nCommandId] = CFrameImpl::CItem{a, before->pParent};
    pFrame->RecordMenu("insert", nCommandId, text);
    return true;
}

bool TFrameWindow::DeleteMenuItem(int nCommandId) {
    auto it = pFrame->items.find(nCommandId);
    if (it == pFrame->items.end()) return false;
    QAction* a = it->second.pAction;
    if (it->second.pParent)
        it->second.pParent->removeAction(a);
    else
        pFrame->pMain->menuBar()->removeAction(a);
    // Taking the action out of the menu does not delete it; it would otherwise live on as a child
    // of the menu until that goes.
    delete a;
    pFrame->items.erase(it);
    pFrame->RecordMenu("delete", nCommandId);
    return true;
}

bool TFrameWindow::HasMenuItem(int nCommandId) const {
    return pFrame->Item(nCommandId) != nullptr;
}

bool TFrameWindow::IsMenuItemChecked(int nCommandId) const {
    const CFrameImpl::CItem* it = pFrame->Item(nCommandId);
    return it && it->pAction->isChecked();
}

bool TFrameWindow::IsMenuItemEnabled(int nCommandId) const {
    const CFrameImpl::CItem* it = pFrame->Item(nCommandId);
    return it && it->pAction->isEnabled();
}

std::string TFrameWindow::GetMenuItemText(int nCommandId) const {
    const CFrameImpl::CItem* it = pFrame->Item(nCommandId);
    return it ? FromQt(it->pAction->text()) : std::string();
}

std::string TFrameWindow::GetMenuName() const {
    return pFrame->pMenuDef && pFrame->pMenuDef->pszName ? pFrame->pMenuDef->pszName : "";
}

int TFrameWindow::GetAcceleratorTableId() const {
    return pFrame->pAccel ? pFrame->pAccel->nId : 0;
}

// Returns the command of the first entry that matches, or 0. Letter case is ignored, mouse button
// flags are masked out, and Shift, Control and Alt must match exactly: an entry 'c' with
// kModControl (0x08) takes Ctrl+C but not Ctrl+Shift+C (0x0C).
int TFrameWindow::TranslateAccelerator(unsigned nKey, unsigned fModifiers) const {
    if (!pFrame->pAccel || nKey == 0) return 0;
    unsigned mods = fModifiers & (kModShift | kModControl | kModAlt);
    if (nKey >= 'a' && nKey <= 'z') nKey = nKey - 'a' + 'A';
    for (const TAccelDef& a : pFrame->pAccel->entries) {
        unsigned key = a.nKey >= 'a' && a.nKey <= 'z' ? a.nKey - 'a' + 'A' : a.nKey;
        if (key == nKey && (a.fModifiers & (kModShift | kModControl | kModAlt)) == mods) return a.nCommandId;
    }
    return 0;
}

TRect TFrameWindow::GetClientRect() const {
    return TRect{0, 0, pFrame->nClientWidth.load(), pFrame->nClientHeight.load()};
}

void TFrameWindow::Invalidate(bool bErase) {
    pFrame->bInvalid = true;
    // A request to erase stays until the next paint, even when a later call passes false.
    pFrame->bErase = pFrame->bErase || bErase;
    ScheduleRepaint(*this);
}

bool TFrameWindow::IsInvalid() const {
    return pFrame->bInvalid;
}

// Brings the image up to date at once when it is stale, then has the widget copy it to the screen
// without waiting for the event loop.
void TFrameWindow::UpdateWindow() {
    if (pFrame->bInvalid && !pFrame->bPainting) pFrame->DoPaint();
    if (!TScript::IsActive() && pFrame->pClient->isVisible()) pFrame->pClient->repaint();
}

// Sets the size of the client area; false for a width or height below 1. A visible main window is
// resized as a whole, so the menu bar's height is added; otherwise the client widget is resized by
// itself.
bool TFrameWindow::Resize(int clientWidth, int clientHeight) {
    if (clientWidth < 1 || clientHeight < 1) return false;
    if (!TScript::IsActive() && pFrame->pMain->isVisible()) {
        pFrame->pMain->resize(clientWidth, clientHeight + pFrame->pMain->menuBar()->height());
    } else {
        pFrame->pClient->resize(clientWidth, clientHeight);
    }
    // Needed even after the widget was resized, because the scripted mode ignores resize events
    // and Qt may deliver one later.
    pFrame->ResizeBacking(clientWidth, clientHeight, true);
    return true;
}

TBitmap TFrameWindow::GrabImage() const {
    // Without this the picture would lack what the workers have queued but the window has not
    // shown yet.
    FlushWorkerDrawing();
    return ImageToBitmap(pFrame->backing);
}

TBitmap TFrameWindow::GrabFrameImage() const {
    // In the scripted mode the client widget keeps the backing image's size.
    if (TScript::IsActive()) pFrame->pClient->setFixedSize(pFrame->backing.size());
    pFrame->pMain->adjustSize();
    // grab runs the client widget's paintEvent, so a stale image is normally painted again before
    // it is copied.
    return ImageToBitmap(pFrame->pMain->grab().toImage());
}

// Find is the hook that a derived frame overrides to run its commands; its result says whether the
// command was handled.
bool TFrameWindow::SendCommand(int nCommandId) {
    return Find(nCommandId);
}

// Setting a timer again replaces it, and the record then shows a "kill" before the "set". In the
// scripted mode the id is stored with 0 and no Qt timer runs; its ticks come from the script.
// False when Qt cannot start the timer, and the earlier one is gone by then.
bool TFrameWindow::SetTimer(unsigned nTimerId, unsigned nMilliseconds) {
    KillTimer(nTimerId);
    int qtId = 0;
    if (!TScript::IsActive()) {
        qtId = pFrame->pClient->startTimer(int(nMilliseconds));
        if (qtId == 0) return false;
    }
    pFrame->timerQtIds[nTimerId] = qtId;
    pFrame->timerPeriods[nTimerId] = nMilliseconds;
    TScriptRecord r;
    r.sKind = "timer";
    r.sDetail = "set";
    r.nId = int(nTimerId);
    r.x = int(nMilliseconds);
    script::Record(r);
    return true;
}

// False, without a record, for a timer that is not set, which lets SetTimer call it
// unconditionally.
bool TFrameWindow::KillTimer(unsigned nTimerId) {
    auto it = pFrame->timerQtIds.find(nTimerId);
    if (it == pFrame->timerQtIds.end()) return false;
    if (it->second) pFrame->pClient->killTimer(it->second);
    pFrame->timerQtIds.erase(it);
    pFrame->timerPeriods.erase(nTimerId);
    TScriptRecord r;
    r.sKind = "timer";
    r.sDetail = "kill";
    r.nId = int(nTimerId);
    script::Record(r);
    return true;
}

bool TFrameWindow::IsTimerSet(unsigned nTimerId) const {
    return pFrame->timerQtIds.count(nTimerId) != 0;
}

void TFrameWindow::DragAcceptFiles(bool bAccept) {
    pFrame->bAcceptDrops = bAccept;
    pFrame->pClient->setAcceptDrops(bAccept);
}

// CanClose may refuse. Closing the application's main window posts the quit with code 0; another
// frame is hidden and its object stays alive.
void TFrameWindow::CloseWindow() {
    if (!CanClose()) return;
    TApplication* app = GetApplication();
    if (app && app->GetMainWindow() == this)
        PostQuitMessage(0);
    else
        pFrame->pMain->hide();
}

// The defaults from here on do nothing, so a derived frame overrides just the events it uses.
// CanClose agrees to closing, and Find reports commands as not handled.
void TFrameWindow::SetupWindow() {}
bool TFrameWindow::CanClose() {
    return true;
}
bool TFrameWindow::Find(int) {
    return false;
}
void TFrameWindow::Paint(TDC&, bool, const TRect&) {}
void TFrameWindow::EvLButtonDown(unsigned, const TPoint&) {}
void TFrameWindow::EvLButtonUp(unsigned, const TPoint&) {}
void TFrameWindow::EvLButtonDblClk(unsigned, const TPoint&) {}
void TFrameWindow::EvRButtonDown(unsigned, const TPoint&) {}
void TFrameWindow::EvRButtonUp(unsigned, const TPoint&) {}
void TFrameWindow::EvRButtonDblClk(unsigned, const TPoint&) {}
void TFrameWindow::EvMouseMove(unsigned, const TPoint&) {}
void TFrameWindow::EvMouseLeave() {}
void TFrameWindow::EvKeyDown(unsigned, unsigned, unsigned) {}
void TFrameWindow::EvChar(unsigned, unsigned, unsigned) {}
void TFrameWindow::EvSize(const TSize&) {}
void TFrameWindow::EvDropFiles(const std::vector<std::string>&) {}
void TFrameWindow::EvTimer(unsigned) {}
// False leaves F1 in an open menu to the menu itself.
bool TFrameWindow::EvEnterIdle(unsigned, bool) {
    return false;
}

// ----- client DC -----

namespace {

// Atomic, so that contexts opened on several workers at the same time get different ids.
std::atomic<unsigned long long> gNextDcId{1};

// A client DC on a worker thread: operations go to the user-interface thread in order, in batches (all of a
// context's operations when it ends; a long drawing every kBatchOps), one request each.
class CQueuedDevice : public TDC::CDevice {
  public:
    explicit CQueuedDevice(TFrameWindow* window) : pWindow(window), nId(gNextDcId++) {}
    // Sends what is left, with true to mark the end of the context. A drawing of 2500 operations
    // goes out as 1024, 1024 and finally 452.
    ~CQueuedDevice() override { PostWorkerDraw(pWindow, nId, std::move(vOps), true); }
    void Execute(const TDrawOp& op, const State&) override {
        vOps.push_back(op);
        if (vOps.size() >= kBatchOps) {
            PostWorkerDraw(pWindow, nId, std::move(vOps), false);
            // A vector that was moved from has unspecified contents; clearing it gives the next
            // batch a known empty start.
            vOps.clear();
        }
    }
    // Answered on the worker itself from the frame's atomic size, without a request to the
    // user-interface thread. As left and top are 0, right and bottom are the width and height.
    TSize DeviceSize() const override {
        TRect rc = pWindow->GetClientRect();
        return TSize{rc.right, rc.bottom};
    }

  private:
    static constexpr std::size_t kBatchOps = 1024;
    TFrameWindow* pWindow;
    unsigned long long nId;
    std::vector<TDrawOp> vOps; // not sent yet
};

// Chooses how a client DC draws: directly into the backing image on the user-interface thread,
// through the queue on a worker. A window that is not a frame gets no device.
std::unique_ptr<TDC::CDevice> ClientDevice(TWindow& window) {
    TFrameWindow* frame = AsFrame(&window);
    if (!frame) return nullptr;
    if (!IsUserInterfaceThread()) return std::make_unique<CQueuedDevice>(frame);
    FlushWorkerDrawing(); // what the workers drew comes first
    QImage* img = BackingImageOf(*frame);
    return std::make_unique<CRasterDevice>(img, img, frame);
}

} // namespace

TClientDC::TClientDC(TWindow& window) : TDC(ClientDevice(window)) {
    bHoldLines = false;
    pWindow = &window;
}

// On the user-interface thread the drawing went into the image alone, so a repaint is requested to
// bring it to the screen.
TClientDC::~TClientDC() {
    if (IsUserInterfaceThread())
        if (TFrameWindow* frame = AsFrame(pWindow)) ScheduleRepaint(*frame);
}

TSize TClientDC::GetDeviceSize() const {
    // A context without a device reports size 0 x 0, and CopyDeviceArea gives an empty bitmap.
    return Device() ? Device()->DeviceSize() : TSize{};
}
TBitmap TClientDC::CopyDeviceArea(const TRect& rc) const {
    return Device() ? Device()->CopyArea(rc) : TBitmap();
}

// ----- TApplication -----

TApplication::TApplication(const std::string& name, int, char**) : sName(name) {
    KeepFreedMemory();
    EnsureQt();
}

TApplication::~TApplication() {
    // The window goes first, while GetApplication still returns this object, so its destructor can
    // use the application.
    pMainWindow.reset();
    if (gApp == this) gApp = nullptr;
}

void TApplication::InitMainWindow() {}

// Takes ownership of the window; an earlier main window is destroyed here.
void TApplication::SetMainWindow(TFrameWindow* pWindow) {
    pMainWindow.reset(pWindow);
}

namespace {

// Delivers a scripted command and records whether the window handled it.
static void SendAndRecordCommand(TFrameWindow& w, int nId) {
    const bool handled = w.SendCommand(nId);
    TScriptRecord r;
    r.sKind = "command";
    r.nId = nId;
    r.sDetail = handled ? "handled" : "unhandled";
    script::Record(r);
}

// Calls the same frame methods as the client widget does for a person's input, so a scripted run
// exercises the program's real handlers.
void DeliverScriptEvent(TFrameWindow& w, const TScriptEvent& ev) {
    LeaveVectorStateClean();
    switch (ev.kind) {
    case TScriptEventKind::Command:
        SendAndRecordCommand(w, ev.nId);
        break;
    case TScriptEventKind::Key: {
        // Follows keyPressEvent: an accelerator uses the key up, otherwise EvKeyDown comes first
        // and then EvChar for a key that types something.
        int cmd = w.TranslateAccelerator(unsigned(ev.nId), ev.fModifiers);
        if (cmd != 0) {
            bool handled = w.SendCommand(cmd);
            TScriptRecord r;
            r.sKind = "command";
            r.nId = cmd;
            r.sDetail = handled ? "handled" : "unhandled";
            script::Record(r);
        } else {
            w.EvKeyDown(unsigned(ev.nId), 1, ev.fModifiers);
            unsigned ch = CharOfKey(unsigned(ev.nId), ev.fModifiers);
            if (ch) w.EvChar(ch, 1, ev.fModifiers);
        }
        break;
    }
    case TScriptEventKind::Drop:
        w.EvDropFiles(ev.paths);
        break;
    case TScriptEventKind::Timer:
        // Scripted timers tick on request and not by time. A tick for a timer that the program
        // never set, or has killed, is a failure of the scenario.
        if (w.IsTimerSet(unsigned(ev.nId))) {
            TScriptRecord r;
            r.sKind = "timer";
            r.sDetail = "tick";
            r.nId = ev.nId;
            script::Record(r);
            w.EvTimer(unsigned(ev.nId));
        } else {
            script::Fail("timer tick " + std::to_string(ev.nId) + " for a timer that is not set");
        }
        break;
    case TScriptEventKind::Mouse: {
        TPoint p{ev.x, ev.y};
        switch (ev.mouse) {
        case TMouseEvent::LButtonDown:
            // The button's own flag is added for a press or double click and left out for a
            // release, as Qt reports the buttons to the client widget.
            w.EvLButtonDown(ev.fModifiers | kModLButton, p);
            break;
        case TMouseEvent::LButtonUp:
            w.EvLButtonUp(ev.fModifiers, p);
            break;
        case TMouseEvent::LButtonDblClk:
            w.EvLButtonDblClk(ev.fModifiers | kModLButton, p);
            break;
        case TMouseEvent::RButtonDown:
            w.EvRButtonDown(ev.fModifiers | kModRButton, p);
            break;
        case TMouseEvent::RButtonUp:
            w.EvRButtonUp(ev.fModifiers, p);
            break;
        case TMouseEvent::RButtonDblClk:
            w.EvRButtonDblClk(ev.fModifiers | kModRButton, p);
            break;
        case TMouseEvent::Move:
            w.EvMouseMove(ev.fModifiers, p);
            break;
        case TMouseEvent::Leave:
            w.EvMouseLeave();
            break;
        }
        break;
    }
    case TScriptEventKind::Resize:
        w.Resize(ev.x, ev.y);
        break;
    case TScriptEventKind::MenuHelpKey:
        // Stands for F1 pressed while the item nId is highlighted. CMenuHelpFilter sends Enter to
        // the open menu in that case; no menu is open here, so the item's command is sent
        // directly.
        if (!w.HasMenuItem(ev.nId)) {
            script::Fail("F1 over a menu item " + std::to_string(ev.nId) + " that the menu does not have");
        } else if (w.EvEnterIdle(kIdleSourceMenu, true)) {
            SendAndRecordCommand(w, ev.nId);
        }
        break;
    case TScriptEventKind::Close:
        w.CloseWindow();
        break;
    // Forces a full paint between the two records, so what the paint records lies between them.
    // The check runs on the fresh image before "checkpoint" is recorded. Both records carry the
    // caption as it was before the paint.
    case TScriptEventKind::Checkpoint: {
        TScriptRecord r;
        r.sKind = "checkpoint-paint";
        r.sCaption = w.GetCaption();
        script::Record(r);
        w.Invalidate();
        w.UpdateWindow();
        if (ev.check) ev.check();
        r.sKind = "checkpoint";
        script::Record(r);
        break;
    }
    }
}

} // namespace

// Creates and sets up the main window, then runs either the script's events or Qt's loop until a
// quit, and returns the quit code. The window is hidden at the end and lives on until the
// application is destroyed or gets another one.
int TApplication::Run() {
    EnsureQt();
    // Set before InitMainWindow, so that GetApplication works while the window is being made. The
    // quit state is reset here too and not later, so that a quit posted during the set-up counts.
    gApp = this;
    gQuitPosted = false;
    gQuitCode = 0;
    InitMainWindow();
    TFrameWindow* w = pMainWindow.get();
    if (!w) {
        gApp = nullptr;
        return gQuitCode;
    }
    w->SetupWindow();
    int code = 0;
    if (TScript::IsActive()) {
        if (!gQuitPosted && w->IsInvalid()) w->UpdateWindow();
        TScriptEvent ev;
        // After each event the workers' requests are served and a stale window is painted, as Qt's
        // loop would do between events. A script that runs out without a quit ends with code 0.
        while (!gQuitPosted && script::NextEvent(ev)) {
            DeliverScriptEvent(*w, ev);
            ServeWorkerRequests();
            if (!gQuitPosted && w->IsInvalid()) w->UpdateWindow();
        }
        code = gQuitPosted ? gQuitCode : 0;
        // What the loop left behind, for the scenario expectations.
        TScriptRecord r;
        r.sKind = "final";
        r.sCaption = w->GetCaption();
        // One line per listed item in ascending id order, such as "101 checked enabled".
        for (const auto& [id, item] : w->FrameImpl()->items)
            r.sText += std::to_string(id) + (item.pAction->isChecked() ? " checked" : " unchecked") +
                       (item.pAction->isEnabled() ? " enabled\n" : " disabled\n");
        r.nId = code;
        script::Record(r);
    } else {
        // A quit posted during the set-up returns its code without showing the window.
        if (!gQuitPosted) {
            OpenAtFirstSize(*w->FrameImpl()->pMain);
            FrameWidget(*w)->show();
            gLoopRunning = true;
            QApplication::exec();
            gLoopRunning = false;
        }
        code = gQuitCode;
    }
    FrameWidget(*w)->hide();
    return code;
}

// ----- the polling point -----

namespace {

bool IsModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

// Sits on the application during a polling pass and sees the events before their receivers. It
// notes a key press, holds back input that could start a command during the computation, and lets
// the rest through, such as paint events.
class CPollFilter : public QObject {
  public:
    explicit CPollFilter(bool keyboardOnly) : bKeyboardOnly(keyboardOnly) {}
    bool bKeyboardOnly;
    bool bPressed = false;
    bool bWaitingRelease = false;
    unsigned nKey = 0;
    unsigned nChar = 0;
    // Copies of held-back events, owned here until PollPass posts or deletes them. The QPointer
    // turns null when the receiver is destroyed in the meantime.
    std::vector<std::pair<QPointer<QObject>, QEvent*>> deferred;

    bool eventFilter(QObject* obj, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress: {
            QKeyEvent* k = static_cast<QKeyEvent*>(e);
            // A modifier alone (still held from the shortcut that started the computation, or pressed for
            // the next one) is no request to stop.
            if (!k->isAutoRepeat() && !IsModifierKey(k->key())) {
                bPressed = true;
                bWaitingRelease = true;
                nKey = KeyFromQt(k->key());
                // Just the first UTF-16 unit is kept; 0 means that the key types nothing.
                nChar = k->text().isEmpty() ? 0u : unsigned(k->text().at(0).unicode());
            }
            return true;
        }
        case QEvent::KeyRelease: {
            QKeyEvent* k = static_cast<QKeyEvent*>(e);
            // A held key can produce repeated releases, which are marked as auto-repeat; the real
            // one ends the wait in PollPass.
            if (!k->isAutoRepeat()) bWaitingRelease = false;
            return true;
        }
        // Held back so that a shortcut cannot run a command while the computation that polls is
        // still under way.
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Leave:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Close:
            // A keyboard-only poll keeps clicks, drops and a close for later but drops moves and
            // leaves, which are out of date by then. In a full poll all of these are discarded.
            if (bKeyboardOnly && e->type() != QEvent::MouseMove && e->type() != QEvent::Leave)
                deferred.emplace_back(QPointer<QObject>(obj), e->clone());
            return true;
        case QEvent::Timer:
            // Just the program's own timers are held back; Qt's timers for other objects go on.
            return dynamic_cast<CClientWidget*>(obj) != nullptr; // window timers tick again later
        default:
            return false;
        }
    }
};

// One pass over the pending events; with bWait it first sleeps until there is one.
bool PollPass(bool bKeyboardOnly, bool bWait = false) {
    if (!QCoreApplication::instance()) return false;
    CPollFilter filter(bKeyboardOnly);
    // Restored afterwards instead of set to false, so that a pass nested inside another leaves the
    // outer one marked.
    bool wasInPass = gInPollPass;
    gInPollPass = true;
    QCoreApplication::instance()->installEventFilter(&filter);
    QCoreApplication::processEvents(bWait ? QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents
                                          : QEventLoop::AllEvents);
    // Otherwise the release and the repeats of the key would reach the program's handlers after
    // the pass. Each wait lasts at most 50 ms, and after 3 seconds the pass goes on without the
    // release.
    if (filter.bWaitingRelease) {
        // A key is down: take events until it is released (bounded, should the release be lost).
        QElapsedTimer t;
        t.start();
        while (filter.bWaitingRelease && t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    QCoreApplication::instance()->removeEventFilter(&filter);
    LeaveVectorStateClean();
    gInPollPass = wasInPass;
    // Posted after the filter is removed, or a later event of this pass could be caught again.
    // Posting hands the event to Qt; one whose receiver is gone is deleted here.
    for (auto& [obj, ev] : filter.deferred) {
        if (obj)
            QCoreApplication::postEvent(obj, ev);
        else
            delete ev;
    }
    if (filter.bPressed) {
        gLastPolledKey = filter.nKey;
        gLastPolledChar = filter.nChar;
        TScriptRecord r;
        r.sKind = "key";
        r.nId = int(filter.nKey);
        // The record takes the poll number as an int, so a larger count is held at INT_MAX.
        r.x = int(gPollCount > INT_MAX ? INT_MAX : gPollCount);
        script::Record(r);
    }
    return filter.bPressed;
}

// A key press of the script due at poll nDue (this poll; the first queued one for a wait) reaches the pass as
// the events a keyboard makes: the press and the release of the key with the character it types, posted to
// the widget with the keyboard focus (else to the application); the pass of the polling point takes them as
// it takes a person's key. Without Qt the key is reported as it is.
bool ScriptedPoll(bool bKeyboardOnly, long nDue) {
    ServeWorkerRequests();
    unsigned key = 0;
    if (!script::KeyDue(nDue, key)) return false;
    if (EnsureQt()) {
        const int nQt = QtFromKey(key);
        const unsigned nChar = CharOfKey(key, 0);
        const QString text = nChar ? QString(QChar(char16_t(nChar))) : QString();
        QObject* to = QApplication::focusWidget();
        if (!to) to = QCoreApplication::instance();
        // Press and release are posted together, so the pass finds the release at once and does
        // not wait for it.
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, nQt, Qt::NoModifier, text));
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, nQt, Qt::NoModifier, text));
        // On true, PollPass has stored and recorded the key already; going on would record it
        // twice.
        if (PollPass(bKeyboardOnly)) return true;
    }
    // Also reached when the pass does not count the press, as for a modifier key alone: the
    // script's key is reported all the same.
    gLastPolledKey = key;
    gLastPolledChar = CharOfKey(key, 0);
    TScriptRecord r;
    r.sKind = "key";
    r.nId = int(key);
    r.x = int(gPollCount > INT_MAX ? INT_MAX : gPollCount);
    script::Record(r);
    return true;
}

} // namespace

long PollCount() {
    return gPollCount;
}
unsigned LastPolledKey() {
    return gLastPolledKey;
}
unsigned LastPolledChar() {
    return gLastPolledChar;
}

// True when a key was pressed since the last look at the events. A worker thread gets false and is
// not counted, since the counter and Qt's events belong to the user-interface thread.
bool PollKeyPress() {
    if (!IsUserInterfaceThread()) return false;
    ++gPollCount;
    // Scripted polls skip the time limit below, so the poll at which a key arrives depends on the
    // count and not on the speed of the machine.
    if (TScript::IsActive()) return ScriptedPoll(false, gPollCount);
    ServeWorkerRequests();
    // A pass costs far more than a polling step of a solver; look at the events every few milliseconds.
    using Clock = std::chrono::steady_clock;
    static Clock::time_point last;
    Clock::time_point now = Clock::now();
    if (now - last < std::chrono::milliseconds(5)) return false;
    bool pressed = PollPass(false);
    // Taken after the pass, so that even a slow pass is followed by 5 ms of computing before the
    // next one.
    last = Clock::now();
    return pressed;
}

// Like PollKeyPress, but clicks, drops and a close made meanwhile are delivered later instead of
// lost, and without the 5 ms limit each call makes a pass.
bool PollKeyboardOnly() {
    if (!IsUserInterfaceThread()) return false;
    ++gPollCount;
    if (TScript::IsActive()) return ScriptedPoll(true, gPollCount);
    return PollPass(true);
}

// Waits without a time-out until a key is pressed; false at once on a worker thread or without Qt.
bool WaitForKeyPress() {
    if (!IsUserInterfaceThread() || !EnsureQt()) return false;
    ++gPollCount;
    if (TScript::IsActive()) {
        // LONG_MAX makes the first queued key due whatever its poll number. With no key queued the
        // wait would never end, so it is reported as a failure of the scenario.
        if (ScriptedPoll(false, LONG_MAX)) return true;
        script::Fail("a wait for a key press, with none queued");
        return false;
    }
    for (;;) {
        // Requests are served before each sleep, as the pass returns after any event and not just
        // after a key.
        ServeWorkerRequests();
        if (PollPass(false, true)) return true;
    }
}
