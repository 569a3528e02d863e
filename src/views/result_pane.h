#pragma once
// One result pane: an editable text control holding rich character formats.
// Reports go in through the report sink; the user may type, select and change
// fonts in it.

#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <functional>
#include <string_view>

class QKeyEvent;

namespace velkora::views {

class ResultPane : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit ResultPane(QWidget* parent = nullptr);
  // A pane may be made as low as the window needs (the layout rule gives the
  // lower pane no height in a low window).
  QSize minimumSizeHint() const override { return {0, 0}; }

  // The pane's default format: "Courier New" 10 pt, no effects, black; what
  // a cleared pane writes with.
  static QFont defaultPaneFont();
  // The distance of the tab stops in pixels of `device`: half an inch, as six
  // characters of the default font lay it out there (10-point Courier New
  // advances a twelfth of an inch per character). The stops lie 1/64 pixel
  // short of that, so that text ending exactly on a stop moves on to the next
  // one, as the report columns were laid out for.
  static qreal reportTabDistance(QPaintDevice* device);
  QFont baseFont() const { return baseFormat_.font(); }
  const QTextCharFormat& baseFormat() const { return baseFormat_; }
  // Font All changes the format of every character and of what comes later.
  void setBaseFormat(const QTextCharFormat& format);

  // --- report sink ---------------------------------------------------------
  // Empties the pane; it is not modified afterwards.
  void clearText();
  // Appends 8-bit text at the end, without an undo record; marks the pane
  // modified.
  void appendText(std::string_view text);
  void appendString(const QString& text);
  // The text as the sink wrote it: '\n' between lines, nothing translated.
  QString paneText() const;

  // Keyboard focus and scroll to the top.
  void focusAndScrollToTop();

  // Lines wrap at `pixels` (the printed line width), or not at all (0).
  void setWrapWidth(int pixels);
  int wrapWidth() const { return wrapWidth_; }

  // Whether the user changed the text since it was last cleared, saved or
  // loaded (typing, pasting, cutting, fonts); report text does not count.
  bool hasUnsavedEdits() const { return userEdits_; }
  void markEditsSaved() { userEdits_ = false; }

  // Keys that the main window's accelerators take before the pane sees them
  // (Ctrl+C starts a command instead of copying, unless text is selected).
  void setAcceleratorTest(std::function<bool(const QKeyEvent&)> test) { acceleratorTest_ = std::move(test); }

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  bool copiesSelection(const QKeyEvent& key) const;
  void applyTabStops();
  void applyWrapWidth();

  QTextCharFormat baseFormat_;
  int wrapWidth_ = 0;
  bool applyingWrap_ = false;
  bool sinkWriting_ = false;
  bool userEdits_ = false;
  std::function<bool(const QKeyEvent&)> acceleratorTest_;
};

}  // namespace velkora::views
