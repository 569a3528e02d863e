#pragma once
// The pane commands 304..318: fonts, clear, print, save, save as, open and
// page set-up of the two result panes.

#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <functional>
#include <memory>

#include "app/command_executor.h"

class QPrinter;
class QWidget;

namespace velkora::views {

class ResultPane;

// The modal dialogs the pane commands show; replaced by scripts in tests.
class PaneDialogs {
 public:
  virtual ~PaneDialogs() = default;
  virtual bool chooseFont(QWidget* owner, const QTextCharFormat& current, const QFont& paneFont,
                          QTextCharFormat& chosen) = 0;
  // `path` offers the initial name and receives the choice; `format` is the
  // filter index (1 rich text, 2 plain text) in and out.
  virtual bool chooseSaveFile(QWidget* owner, QString& path, int& format) = 0;
  virtual bool chooseOpenFile(QWidget* owner, QString& path, int& format) = 0;
  virtual bool choosePrinter(QWidget* owner, QPrinter& printer) = 0;
  virtual bool pageSetup(QWidget* owner, QPrinter& printer) = 0;
};

// The standard Qt dialogs.
std::unique_ptr<PaneDialogs> makeQtPaneDialogs();

// The filters of the pane file dialogs: rich text first, then plain text.
const QStringList& paneFileFilters();
// The format of a file chosen in a pane file dialog: the filter the user
// picked there decides; without such a pick a name ending in .txt or .rtf
// decides, and otherwise the filter shown.
int paneFormatForChoice(const QString& path, int filterFormat, bool filterChosen);

class PaneCommands {
 public:
  PaneCommands(ResultPane* upper, ResultPane* lower, QWidget* mainWindow, PaneDialogs* dialogs);
  ~PaneCommands();

  // Runs one of the commands 304..318, then the focus rule of the main window.
  void run(CommandId id);

  void fontSelection(int pane);
  void fontAll(int pane);
  void clear(int pane);
  // Pages printed, 0 when nothing was printed.
  int print(int pane);
  void save(int pane);
  void saveAs(int pane);
  void open(int pane);
  void pageSetup();

  // Lays the pane out for the printer's line width.
  void setTargetDevice(int pane);

  // Each pane keeps its own file name and format, so that Save of one pane
  // never writes into the file chosen for the other.
  const QString& fileName(int pane) const { return files_[index(pane)].name; }
  int fileFormat(int pane) const { return files_[index(pane)].format; }

  QPrinter& printer();
  ResultPane* pane(int pane) const { return panes_[index(pane)]; }

  // Runs before a command touches a pane (brings pending report text in).
  void setBeforeAccess(std::function<void()> hook) { beforeAccess_ = std::move(hook); }

 private:
  static int index(int pane) { return pane == 1 ? 1 : 0; }
  void settle() {
    if (beforeAccess_) beforeAccess_();
  }

  struct PaneFile {
    QString name;
    int format = 0;
  };

  ResultPane* panes_[2];
  QWidget* mainWindow_;
  PaneDialogs* dialogs_;
  PaneFile files_[2];
  // The last name chosen for either pane: what Save As and Open offer a pane
  // that has no name of its own yet.
  QString lastName_;
  int lastFormat_ = 0;
  std::unique_ptr<QPrinter> printer_;
  std::function<void()> beforeAccess_;
};

}  // namespace velkora::views
