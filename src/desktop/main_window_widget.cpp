/*
 * Builds the main window and connects it to the platform object, the command handlers and the view
 * windows. The constructor makes the client area and menus; createChildWindows() then adds the
 * panes, status line and pane commands, and createProgressBar() needs that status line. Menu items
 * and shortcuts trigger actions that call selectCommand(), while runPaneCommand() reaches the
 * panes through g_window. Size changes of the client area lead to layoutChildren().
 * destroyWindows() takes the connections down but leaves the object, and destroyed_ records this
 * for the destructor and closeEvent().
 */
#include "desktop/main_window_widget.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QResizeEvent>
#include <QSplitter>
#include <QStatusBar>
#include <algorithm>

#include "desktop/desktop_program.h"
#include "desktop/qt_platform.h"
#include "logic/given_file.h"
#include "views/graph_window.h"
#include "views/pane_commands.h"
#include "views/result_pane.h"
#include "views/season_window.h"

namespace velkora::platform::qt {
namespace {

// The window that runPaneCommand() acts on, since a plain function has no object of its own. Not
// owned: the constructor sets it, and the destructor clears it unless a newer window has taken its
// place.
MainWindowWidget* g_window = nullptr;

QKeyCombination keyOf(const Accelerator& accelerator) {
  Qt::KeyboardModifiers modifiers;
  if (accelerator.modifiers & kCtrlKey) modifiers |= Qt::ControlModifier;
  if (accelerator.modifiers & kShiftKey) modifiers |= Qt::ShiftModifier;
  // Qt's key codes of letters and digits are their upper-case characters.
  return QKeyCombination(modifiers, static_cast<Qt::Key>(accelerator.key));
}

// The client area: it places the main window's children on every size change.
class ClientArea : public QWidget {
 public:
  explicit ClientArea(MainWindowWidget* owner) : QWidget(owner), owner_(owner) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    owner_->layoutChildren();
  }

 private:
  MainWindowWidget* owner_;
};

// The status line: places the progress bar beside the status text on every
// size change and whenever the text or the bar changes.
class StatusLine : public QStatusBar {
 public:
  using QStatusBar::QStatusBar;
  void setProgressBar(QProgressBar* bar) { bar_ = bar; }
  void setTextLabel(QLabel* label) { label_ = label; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QStatusBar::resizeEvent(event);
    placeBar();
  }

 public:
  // Does nothing until setProgressBar() was called. textRight is the text's end in status line
  // coordinates: a label at x 5 with no margin and text 60 wide gives 65. The text is measured
  // because the label itself stretches over the free width.
  void placeBar() {
    if (!bar_) return;
    int textRight = 0;
    if (label_ && !label_->text().isEmpty()) {
      textRight = label_->mapTo(this, QPoint(0, 0)).x() + label_->contentsRect().left() +
                  label_->fontMetrics().horizontalAdvance(label_->text());
    }
    const ChildPlacement p = layoutProgressBar(width(), textRight);
    bar_->setGeometry(p.x, p.y, p.width, p.height);
  }

 private:
  QProgressBar* bar_ = nullptr;
  QLabel* label_ = nullptr;
};

void runPaneCommand(CommandId id) {
  if (g_window && g_window->paneCommands()) g_window->paneCommands()->run(id);
}

}  // namespace

MainWindowWidget::MainWindowWidget(QtPlatform& platform, QWidget* parent) : QMainWindow(parent), platform_(platform) {
  setObjectName(QStringLiteral("Velkora"));
  setWindowIcon(programIcon());
  client_ = new ClientArea(this);
  setCentralWidget(client_);
  buildMenus();
  platform_.setOwnerWindow(this);
  g_window = this;
}

MainWindowWidget::~MainWindowWidget() {
  if (g_window == this) g_window = nullptr;
  // Needed only if destroyWindows() has not run; otherwise the platform is already detached.
  if (!destroyed_) {
    views::closeGraphWindow();
    views::setGraphWindowOwner(nullptr);
    platform_.detachWindows();
  }
}

// The action is entered in actions_ under its id, where commandAction() finds it. For id 901 the
// object name is "command901".
QAction* MainWindowWidget::makeAction(CommandId id, const QString& text) {
  auto* action = new QAction(text, this);
  action->setObjectName(QStringLiteral("command%1").arg(id));
  action->setData(id);
  action->setShortcutContext(Qt::WindowShortcut);
  connect(action, &QAction::triggered, this, [id] { selectCommand(id); });
  actions_[id] = action;
  platform_.attachMenuAction(id, action);
  return action;
}

// Order matters: the accelerator pass looks up the actions that the menus made and creates only
// absent ones, and the recent-file menus need the actions of their anchor commands.
void MainWindowWidget::buildMenus() {
  // Menus from the menu tree.
  std::function<void(QMenu*, const std::vector<MenuNode>&)> fill = [&](QMenu* menu,
                                                                       const std::vector<MenuNode>& nodes) {
    for (const MenuNode& node : nodes) {
      if (node.isSeparator()) {
        menu->addSeparator();
      } else if (node.isSubMenu()) {
        fill(menu->addMenu(QString::fromStdString(node.text)), node.items);
      } else {
        // The text holds its accelerator text after "\t".
        menu->addAction(makeAction(node.id, QString::fromStdString(node.text)));
      }
    }
  };
  for (const MenuNode& top : velkora::menuBar()) {
    QMenu* menu = QMainWindow::menuBar()->addMenu(QString::fromStdString(top.text));
    fill(menu, top.items);
  }
  // Accelerators, also for the commands without a menu item.
  for (const Accelerator& accelerator : acceleratorTable()) {
    QAction* action = commandAction(accelerator.id);
    if (!action) {
      action = makeAction(accelerator.id, QString());
      addAction(action);
    }
    action->setShortcut(QKeySequence(keyOf(accelerator)));
  }
  // Shortcuts of menu actions work while the window is active.
  for (const auto& [id, action] : actions_) addAction(action);
  // The files opened last, right below the commands that open them.
  addRecentMenu(901, RecentKind::Ride, QStringLiteral("Recent Rides"), QStringLiteral("recentRides"));
  addRecentMenu(322, RecentKind::Profile, QStringLiteral("Recent Profiles"), QStringLiteral("recentProfiles"));
}

QMenu* MainWindowWidget::recentMenu(RecentKind kind) const {
  return findChild<QMenu*>(kind == RecentKind::Ride ? QStringLiteral("recentRides") : QStringLiteral("recentProfiles"));
}

// Places the submenu right after the command's item, in the menu that holds it; without that
// command or menu nothing is added. With the anchor at index 2 of 5 items the submenu goes before
// index 3; after a last item it is appended.
void MainWindowWidget::addRecentMenu(CommandId after, RecentKind kind, const QString& title, const QString& name) {
  QAction* anchor = commandAction(after);
  if (anchor == nullptr) return;
  QMenu* owner = nullptr;
  for (QMenu* menu : findChildren<QMenu*>()) {
    if (menu->actions().contains(anchor)) owner = menu;
  }
  if (owner == nullptr) return;
  const QList<QAction*> items = owner->actions();
  const qsizetype at = items.indexOf(anchor);
  QAction* before = at + 1 < items.size() ? items[at + 1] : nullptr;
  auto* menu = new QMenu(title, owner);
  menu->setObjectName(name);
  // Filled when it opens: files that are gone by then are not offered.
  connect(menu, &QMenu::aboutToShow, this, [menu, kind] {
    // Clearing also deletes the old entries, which the menu owns, and their connections with them.
    menu->clear();
    const std::vector<std::string> files = recentFiles(kind);
    if (files.empty()) {
      menu->addAction(QStringLiteral("(none)"))->setEnabled(false);
      return;
    }
    for (const std::string& file : files) {
      const QString path = QString::fromStdString(file);
      QString text = QFileInfo(path).fileName();
      // A single '&' would mark a mnemonic and vanish from the text: "A&B.fit" is stored as
      // "A&&B.fit" and shows as "A&B.fit".
      text.replace(QLatin1Char('&'), QStringLiteral("&&"));
      QAction* open = menu->addAction(text);
      open->setToolTip(path);
      open->setStatusTip(path);
      open->setData(path);
      connect(open, &QAction::triggered, menu, [path] { openGivenFile(path.toStdString()); });
    }
  });
  QAction* item = before ? owner->insertMenu(before, menu) : owner->addMenu(menu);
  item->setProperty("recentFiles", true);
}

QAction* MainWindowWidget::commandAction(CommandId id) const {
  const auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

// Tells a pane whether a key press belongs to the accelerator table. Modifiers must match exactly,
// so Ctrl+Shift+G does not match an entry for Ctrl+G; the keypad flag is masked out first.
bool MainWindowWidget::isAcceleratorKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers =
      event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  int key = event.key();
  // With Shift held a digit key may arrive as its shifted character.
  if (key == Qt::Key_Exclam) key = Qt::Key_1;
  // Shift+2 gives '@' or '"' depending on the keyboard layout. Shift stays in modifiers, so the
  // entry must still ask for it.
  if (key == Qt::Key_At || key == Qt::Key_QuoteDbl) key = Qt::Key_2;
  for (const Accelerator& accelerator : acceleratorTable()) {
    const QKeyCombination combination = keyOf(accelerator);
    if (combination.key() == key && combination.keyboardModifiers() == modifiers) return true;
  }
  return false;
}

void MainWindowWidget::setTitle(std::string_view title) {
  setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
}

bool MainWindowWidget::createChildWindows() {
  // The panes share a splitter: it starts at the layout rule, and a split the
  // user drags is kept for the run.
  splitter_ = new QSplitter(Qt::Vertical, client_);
  splitter_->setObjectName(QStringLiteral("paneSplitter"));
  splitter_->setChildrenCollapsible(false);
  splitter_->setHandleWidth(kSplitterHandle);
  // For a vertical splitter the position is the upper pane's height, which layoutChildren()
  // reuses.
  connect(splitter_, &QSplitter::splitterMoved, this, [this](int position, int) { userSplit_ = position; });
  for (int i = 0; i < 2; ++i) {
    panes_[i] = new views::ResultPane(splitter_);
    panes_[i]->setMinimumHeight(0);
    panes_[i]->setObjectName(i == 0 ? QStringLiteral("upperPane") : QStringLiteral("lowerPane"));
    panes_[i]->setAcceleratorTest(&MainWindowWidget::isAcceleratorKey);
    splitter_->addWidget(panes_[i]);
    splitter_->setStretchFactor(i, i);
  }
  splitter_->show();
  auto* status = new StatusLine(client_);
  status->setObjectName(QStringLiteral("statusLine"));
  status->setSizeGripEnabled(true);
  statusLabel_ = new QLabel(QStringLiteral(" status :"), status);
  statusLabel_->setObjectName(QStringLiteral("statusText"));
  statusLabel_->setContentsMargins(0, 0, 0, 0);
  status->addWidget(statusLabel_, 1);
  // The rule's 18 pixels, or what the text's font needs whole (descenders
  // such as those of '_' included), whichever is more.
  statusHeight_ = std::max(kStatusLineHeight, status->sizeHint().height());
  status->setFixedHeight(statusHeight_);
  status->setTextLabel(statusLabel_);
  status->show();
  statusLine_ = status;

  platform_.attachPanes(panes_[0], panes_[1]);
  platform_.attachStatusLine(statusLabel_, nullptr);
  // A new text length moves the bar's place without any resize event of the status line.
  platform_.setStatusChangedHook([status] { status->placeBar(); });
  // Dialogs handed to setPaneDialogs() earlier are kept; the Qt ones are made only when there are
  // none.
  if (!dialogs_) {
    ownDialogs_ = views::makeQtPaneDialogs();
    dialogs_ = ownDialogs_.get();
  }
  paneCommands_ = std::make_unique<views::PaneCommands>(panes_[0], panes_[1], this, dialogs_);
  paneCommands_->setBeforeAccess([this] { platform_.flush(); });
  layoutChildren();
  return true;
}

// Returns false before createChildWindows(), which makes the status line. The casts below hold
// because statusLine_ is set there to a StatusLine.
bool MainWindowWidget::createProgressBar() {
  if (!statusLine_) return false;
  progressBar_ = new QProgressBar(statusLine_);
  progressBar_->setObjectName(QStringLiteral("progressBar"));
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(false);
  progressBar_->hide();
  static_cast<StatusLine*>(statusLine_)->setProgressBar(progressBar_);
  static_cast<StatusLine*>(statusLine_)->placeBar();
  platform_.attachProgressBar(progressBar_);
  return true;
}

void MainWindowWidget::registerGraphWindowClass() {
  views::registerGraphClass();
  views::setGraphWindowOwner(this);
  registerGraphWindow(&views::openGraphWindow, &views::closeGraphWindow);
  views::registerSeasonSummaryCommand(this);
}

// Before createChildWindows() the pointer is just stored for it; afterwards the pane commands are
// rebuilt around it. The caller keeps ownership and must keep the object alive while it is in use.
void MainWindowWidget::setPaneDialogs(views::PaneDialogs* dialogs) {
  dialogs_ = dialogs;
  if (panes_[0] && panes_[1]) {
    paneCommands_ = std::make_unique<views::PaneCommands>(panes_[0], panes_[1], this, dialogs_);
    // The new object starts without this hook, so it is set again.
    paneCommands_->setBeforeAccess([this] { platform_.flush(); });
  }
}

views::ResultPane* MainWindowWidget::pane(int index) const {
  return index == 0 || index == 1 ? panes_[index] : nullptr;
}

// Divides the client height among panes and status line. A height of 520 with a 20 pixel status
// line leaves 500; an upper pane of 200 and, say, a 5 pixel handle leave 295 for the lower one.
// The max() calls keep pane heights from going negative in a tiny window.
void MainWindowWidget::layoutChildren() {
  const WindowRect client{0, 0, client_->width(), client_->height()};
  const PaneLayout layout = layoutPanes(client);
  if (splitter_) {
    // The splitter covers both panes' places; the upper pane starts with the
    // rule's height, or keeps the height the user dragged it to.
    const int height = std::max(0, client.bottom - statusHeight_);
    splitter_->setGeometry(0, 0, client.right, height);
    // A negative userSplit_ means no drag yet. The dragged height is capped here but not
    // overwritten, so it comes back when the window grows again.
    const int upper = std::min(userSplit_ >= 0 ? userSplit_ : layout.upperPane.height, height);
    splitter_->setSizes({upper, std::max(0, height - upper - kSplitterHandle)});
  }
  if (statusLine_) {
    // The status line keeps its own height at the bottom of the client area.
    statusLine_->setGeometry(0, client.bottom - statusHeight_, client.right, statusHeight_);
    statusLine_->raise();
  }
}

WindowRect MainWindowWidget::windowRect() const {
  // The whole window with its frame and title bar, as it is placed again.
  const QRect g = frameGeometry();
  // Right and bottom lie one past the last pixel: x 100 and width 800 give 900, where
  // QRect::right() would give 899.
  return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

// Ends the window's work while the object lives on. The flag is set first, so repeated or nested
// calls return at once. Once paneCommands_ is reset, runPaneCommand() does nothing for this
// window.
void MainWindowWidget::destroyWindows() {
  if (destroyed_) return;
  destroyed_ = true;
  views::closeGraphWindow();
  views::setGraphWindowOwner(nullptr);
  views::registerSeasonSummaryCommand(nullptr);
  platform_.detachWindows();
  paneCommands_.reset();
  hide();
  emit windowsDestroyed();
}

bool MainWindowWidget::hasUnsavedEdits() const {
  for (const views::ResultPane* p : panes_) {
    if (p && p->hasUnsavedEdits()) return true;
  }
  return false;
}

void MainWindowWidget::closeEvent(QCloseEvent* event) {
  // After destroyWindows() the close is accepted without asking the logic again; before that, a
  // false answer keeps the window open.
  if (destroyed_ || onMainWindowCloseButton()) {
    event->accept();
  } else {
    event->ignore();
  }
}

// One handler serves ids 304 to 318 and tells them apart by its argument. It looks up g_window
// when a command runs, so registering may come before the window exists.
void registerPaneCommands() {
  for (CommandId id = 304; id <= 318; ++id) registerImmediate(id, runPaneCommand);
}

}  // namespace velkora::platform::qt
