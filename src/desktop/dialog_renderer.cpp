#include "desktop/dialog_renderer.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/dialog_model.h"

namespace velkora::platform::qt {
namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QString objectNameFor(int id) { return QStringLiteral("c%1").arg(id); }

constexpr int kPathFieldCharacters = 56;

// Dialogs have a title and a close box, but neither minimise nor maximise.
constexpr Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// The allowed range of a number field, in the field's own format: what the
// warning's "found too small value of ..." leaves unsaid.
QString rangeTip(const Control& c) {
  const auto shown = [&c](double v) {
    const std::string text = c.integer ? formatInteger(c.format.c_str(), v) : formatReal(c.format.c_str(), v);
    return QString::fromStdString(text).trimmed();
  };
  QString tip = QStringLiteral("from %1 to %2").arg(shown(c.min), shown(c.max));
  if (!c.unit.empty() && c.unit != "-") tip += QLatin1Char(' ') + QString::fromStdString(c.unit);
  return tip;
}

// A read-only field drawn as read-only: no frame of an input, the window's
// background, and no focus.
void styleReadOnly(QLineEdit* edit) {
  edit->setReadOnly(true);
  edit->setFocusPolicy(Qt::NoFocus);
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  edit->setPalette(palette);
  edit->setProperty("readOnlyField", true);
}

// The width a read-only field needs to show `text` whole: the text, the
// edit's inner margins and its frame.
int readOnlyWidthFor(const QLineEdit& edit, const QString& text) {
  const QMargins text_margins = edit.textMargins();
  const QMargins contents = edit.contentsMargins();
  const int frame = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit);
  // QLineEdit keeps 2 pixels on either side of its text inside the frame.
  return edit.fontMetrics().horizontalAdvance(text) + text_margins.left() + text_margins.right() + contents.left() +
         contents.right() + 2 * frame + 2 * 2 + 2;
}

// The width of a path field: an ordinary path shows whole.
int pathFieldWidth(const QLineEdit& edit) {
  return std::max(240, edit.fontMetrics().averageCharWidth() * kPathFieldCharacters);
}

// The width a dialog needs so that the window system shows its title whole:
// the title's text and room for the title bar's icon and buttons.
int widthForTitle(const QWidget& window, const QString& title) {
  return window.fontMetrics().horizontalAdvance(title) * 5 / 4 + 160;
}

// Gives a field the keyboard focus with its text selected, so that typing
// replaces it.
void focusField(QWidget* widget) {
  if (!widget) return;
  widget->setFocus(Qt::OtherFocusReason);
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) spin->selectAll();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
}

// A number edit whose arrows (buttons, cursor keys, wheel) are clicks on the
// model's up-down control: the model decides whether and how far the value
// moves, the edit only shows the text the model holds.
class ModelSpinBox : public QAbstractSpinBox {
 public:
  ModelSpinBox(std::function<void(bool up)> onArrow, QWidget* parent)
      : QAbstractSpinBox(parent), onArrow_(std::move(onArrow)) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAccelerated(false);
    setMinimumWidth(96);
  }

  QLineEdit* edit() const { return lineEdit(); }

  void stepBy(int steps) override {
    const bool up = steps > 0;
    for (int i = 0; i < (steps < 0 ? -steps : steps); ++i) onArrow_(up);
  }

 protected:
  StepEnabled stepEnabled() const override { return isEnabled() ? (StepUpEnabled | StepDownEnabled) : StepNone; }

 private:
  std::function<void(bool)> onArrow_;
};

// The widgets of one model, kept in step with it: every user action goes to
// the model, and afterwards every widget is set again from the model.
class FormView {
 public:
  FormView(DialogModel& model, std::function<void(std::optional<int>)> afterEvent)
      : model_(model), afterEvent_(std::move(afterEvent)) {}

  // Builds the form into a new widget. The closing buttons (check and close
  // roles) are made but not placed: the caller puts them into its button row.
  QWidget* build(QWidget* parent);
  const std::vector<QPushButton*>& closingButtons() const { return closing_; }
  void sync();
  // The widget of a control id, or nullptr.
  QWidget* widgetOf(int id) const;
  // The first enabled field that takes input (edits, lists, boxes).
  QWidget* firstField() const;
  // Gives the focus to the field that failed its check, else the first field.
  void focusAfterRefusal();

 private:
  struct Binding {
    size_t index = 0;  // of the control in the model
    QWidget* widget = nullptr;
    QLabel* caption = nullptr;
    QLabel* unit = nullptr;
  };
  struct Flow {
    QGridLayout* grid = nullptr;
    int columns = 1;
    int row = 0;
    int column = 0;
  };

  void place(Flow& flow, QLabel* caption, QWidget* editor, QLabel* unit);
  void alignColumns();
  void placeRow(Flow& flow, QWidget* widget);
  QWidget* makeControl(const Control& c, QWidget* parent);
  void event(const std::function<std::optional<int>()>& action);

  DialogModel& model_;
  std::function<void(std::optional<int>)> afterEvent_;
  std::vector<Binding> bindings_;
  std::vector<QPushButton*> closing_;
  std::vector<QGridLayout*> grids_;  // grids with one column of fields
  std::vector<QGridLayout*> topGrids_;
  QGroupBox* sampleGroup_ = nullptr;
  bool syncing_ = false;
  bool built_ = false;
};

QWidget* FormView::widgetOf(int id) const {
  if (id == 0) return nullptr;
  const std::vector<Control>& controls = model_.controls();
  for (const Binding& b : bindings_) {
    if (b.index < controls.size() && controls[b.index].id == id) return b.widget;
  }
  return nullptr;
}

QWidget* FormView::firstField() const {
  const std::vector<Control>& controls = model_.controls();
  for (const Binding& b : bindings_) {
    if (b.index >= controls.size() || !b.widget) continue;
    const Control& c = controls[b.index];
    const bool input = c.kind == ControlKind::Number || c.kind == ControlKind::Text || c.kind == ControlKind::Combo ||
                       c.kind == ControlKind::CheckBox || c.kind == ControlKind::Radio;
    if (input && c.enabled) return b.widget;
  }
  return nullptr;
}

void FormView::focusAfterRefusal() {
  QWidget* failed = widgetOf(model_.failedField());
  focusField(failed && failed->isEnabled() ? failed : firstField());
}

// Every single-column grid of the form gets the same widths for its caption,
// field and unit columns, and the fields outside group boxes the same inset as those inside,
// so that captions, fields and units line up down the whole form.
void FormView::alignColumns() {
  int widths[3] = {0, 0, 0};
  const std::vector<Control>& controls = model_.controls();
  for (const Binding& b : bindings_) {
    if (b.index >= controls.size()) continue;
    const Control& c = controls[b.index];
    if (c.kind != ControlKind::Number && c.kind != ControlKind::Text && c.kind != ControlKind::ReadOnly &&
        c.kind != ControlKind::Combo)
      continue;
    if (c.group >= 0 && controls[static_cast<size_t>(c.group)].columns > 1) continue;
    if (b.caption) widths[0] = std::max(widths[0], b.caption->sizeHint().width());
    // Path fields are wide of their own; they do not widen every number field.
    if (b.widget && c.kind != ControlKind::Text) {
      widths[1] = std::max(widths[1], b.widget->sizeHint().width());
    }
    if (b.unit) widths[2] = std::max(widths[2], b.unit->sizeHint().width());
  }
  for (QGridLayout* grid : grids_) {
    for (int column = 0; column < grid->columnCount(); ++column) {
      grid->setColumnMinimumWidth(column, widths[column % 3]);
    }
    // Spare width goes to the right of the last unit, not between columns.
    grid->setColumnStretch(grid->columnCount(), 1);
  }
  if (sampleGroup_) {
    const QMargins box = sampleGroup_->contentsMargins();
    const QLayout* inner = sampleGroup_->layout();
    const QMargins innerMargins = inner ? inner->contentsMargins() : QMargins();
    for (QGridLayout* grid : topGrids_) {
      grid->setContentsMargins(box.left() + innerMargins.left(), 0, box.right() + innerMargins.right(), 0);
    }
  }
}

void FormView::event(const std::function<std::optional<int>()>& action) {
  if (syncing_) return;
  const std::optional<int> result = action();
  sync();
  afterEvent_(result);
}

void FormView::place(Flow& flow, QLabel* caption, QWidget* editor, QLabel* unit) {
  const int base = flow.column * 3;
  if (caption) flow.grid->addWidget(caption, flow.row, base);
  if (editor) flow.grid->addWidget(editor, flow.row, base + 1);
  if (unit) flow.grid->addWidget(unit, flow.row, base + 2);
  if (++flow.column >= flow.columns) {
    flow.column = 0;
    ++flow.row;
  }
}

void FormView::placeRow(Flow& flow, QWidget* widget) {
  if (flow.column != 0) {
    flow.column = 0;
    ++flow.row;
  }
  flow.grid->addWidget(widget, flow.row, 0, 1, flow.columns * 3);
  ++flow.row;
}

QWidget* FormView::makeControl(const Control& c, QWidget* parent) {
  const int id = c.id;
  switch (c.kind) {
    case ControlKind::Number: {
      auto* spin = new ModelSpinBox(
          [this, id](bool up) {
            event([this, id, up] {
              model_.clickArrow(id, up);
              return std::nullopt;
            });
          },
          parent);
      QObject::connect(spin->edit(), &QLineEdit::textEdited, spin, [this, id](const QString& text) {
        event([this, id, text] {
          model_.typeText(id, text.toStdString());
          return std::nullopt;
        });
      });
      return spin;
    }
    case ControlKind::Text: {
      auto* edit = new QLineEdit(parent);
      if (c.maxLength > 0) edit->setMaxLength(static_cast<int>(c.maxLength));
      // Room for an ordinary path whole (some 56 characters).
      edit->setMinimumWidth(pathFieldWidth(*edit));
      QObject::connect(edit, &QLineEdit::textEdited, edit, [this, id](const QString& text) {
        event([this, id, text] {
          model_.typeText(id, text.toStdString());
          return std::nullopt;
        });
      });
      return edit;
    }
    case ControlKind::ReadOnly: {
      auto* edit = new QLineEdit(parent);
      styleReadOnly(edit);
      return edit;
    }
    case ControlKind::CheckBox: {
      auto* box = new QCheckBox(qs(c.text), parent);
      QObject::connect(box, &QCheckBox::clicked, box, [this, id] {
        event([this, id] {
          model_.clickCheckBox(id);
          return std::nullopt;
        });
      });
      return box;
    }
    case ControlKind::Radio: {
      auto* radio = new QRadioButton(qs(c.text), parent);
      // The model keeps the groups exclusive; Qt's own exclusivity by parent
      // would fight it.
      radio->setAutoExclusive(false);
      QObject::connect(radio, &QRadioButton::clicked, radio, [this, id] {
        event([this, id] {
          model_.clickRadio(id);
          return std::nullopt;
        });
      });
      return radio;
    }
    case ControlKind::Combo: {
      auto* combo = new QComboBox(parent);
      QObject::connect(combo, &QComboBox::activated, combo, [this, id](int index) {
        event([this, id, index] {
          model_.selectCombo(id, index);
          return std::nullopt;
        });
      });
      return combo;
    }
    case ControlKind::Button: {
      auto* button = new QPushButton(qs(c.text), parent);
      button->setAutoDefault(false);
      if (c.isDefault) button->setDefault(true);
      QObject::connect(button, &QPushButton::clicked, button,
                       [this, id] { event([this, id] { return model_.clickButton(id); }); });
      return button;
    }
    case ControlKind::Heading:
    case ControlKind::Group:
      break;
  }
  return nullptr;
}

QWidget* FormView::build(QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* outer = new QVBoxLayout(page);
  Flow top;
  auto* topWidget = new QWidget(page);
  top.grid = new QGridLayout(topWidget);
  top.grid->setContentsMargins(0, 0, 0, 0);
  grids_.push_back(top.grid);
  topGrids_.push_back(top.grid);
  outer->addWidget(topWidget);

  const std::vector<Control>& controls = model_.controls();
  std::map<int, Flow> groupFlows;  // by index of the group control
  QHBoxLayout* groupRow = nullptr;
  QWidget* lastContainer = topWidget;
  int lastRadioGroup = -1;
  QHBoxLayout* radioRow = nullptr;
  int radioRowOwner = -2;

  for (size_t i = 0; i < controls.size(); ++i) {
    const Control& c = controls[i];
    if (c.kind == ControlKind::Group) {
      auto* box = new QGroupBox(qs(c.text), page);
      Flow flow;
      flow.grid = new QGridLayout(box);
      flow.columns = c.columns;
      // A group that flows its fields into several columns keeps its own
      // widths; the forms' single columns line up with each other.
      if (c.columns <= 1) grids_.push_back(flow.grid);
      if (!sampleGroup_) sampleGroup_ = box;
      groupFlows[static_cast<int>(i)] = flow;
      if (c.beside && groupRow) {
        groupRow->addWidget(box, 0, Qt::AlignTop);
      } else {
        auto* rowWidget = new QWidget(page);
        groupRow = new QHBoxLayout(rowWidget);
        groupRow->setContentsMargins(0, 0, 0, 0);
        groupRow->addWidget(box, 0, Qt::AlignTop);
        outer->addWidget(rowWidget);
      }
      lastContainer = box;
      radioRow = nullptr;
      continue;
    }
    Flow* flow = &top;
    QWidget* container = topWidget;
    if (c.group >= 0) {
      flow = &groupFlows[c.group];
      container = flow->grid->parentWidget();
    } else if (lastContainer != topWidget) {
      // A control after the groups: continue below them in a new block.
      auto* block = new QWidget(page);
      top = Flow();
      top.grid = new QGridLayout(block);
      top.grid->setContentsMargins(0, 0, 0, 0);
      grids_.push_back(top.grid);
      topGrids_.push_back(top.grid);
      outer->addWidget(block);
      topWidget = block;
      lastContainer = block;
      groupRow = nullptr;
      flow = &top;
      container = block;
    }
    lastContainer = container;

    Binding binding;
    binding.index = i;

    if (c.kind == ControlKind::Heading) {
      auto* label = new QLabel(qs(c.text), container);
      binding.widget = label;
      placeRow(*flow, label);
      radioRow = nullptr;
    } else if (c.kind == ControlKind::Radio) {
      QWidget* radio = makeControl(c, container);
      binding.widget = radio;
      const int owner = c.group;
      if (!radioRow || lastRadioGroup != c.radioGroup || radioRowOwner != owner) {
        auto* rowWidget = new QWidget(container);
        radioRow = new QHBoxLayout(rowWidget);
        radioRow->setContentsMargins(0, 0, 0, 0);
        radioRow->addStretch(1);
        placeRow(*flow, rowWidget);
        lastRadioGroup = c.radioGroup;
        radioRowOwner = owner;
      }
      radioRow->insertWidget(radioRow->count() - 1, radio);
    } else if (c.kind == ControlKind::CheckBox) {
      binding.widget = makeControl(c, container);
      placeRow(*flow, binding.widget);
      radioRow = nullptr;
    } else if (c.kind == ControlKind::Button && (c.role == ButtonRole::Check || c.role == ButtonRole::Close)) {
      binding.widget = makeControl(c, page);
      closing_.push_back(static_cast<QPushButton*>(binding.widget));
      radioRow = nullptr;
    } else {
      binding.widget = makeControl(c, container);
      if (c.kind != ControlKind::Button) {
        binding.caption = new QLabel(qs(c.text), container);
        binding.unit = new QLabel(qs(c.unit), container);
      }
      place(*flow, binding.caption, binding.widget, binding.unit);
      radioRow = nullptr;
    }
    if (binding.widget && c.id != 0) binding.widget->setObjectName(objectNameFor(c.id));
    if (c.kind == ControlKind::Number) {
      const QString tip = rangeTip(c);
      binding.widget->setToolTip(tip);
      if (binding.caption) binding.caption->setToolTip(tip);
    }
    if (binding.caption && c.captionId != 0) binding.caption->setObjectName(objectNameFor(c.captionId));
    bindings_.push_back(binding);
  }
  outer->addStretch(1);
  built_ = true;
  sync();
  return page;
}

void FormView::sync() {
  syncing_ = true;
  const std::vector<Control>& controls = model_.controls();
  for (const Binding& b : bindings_) {
    if (b.index >= controls.size() || !b.widget) continue;
    const Control* c = &controls[b.index];
    b.widget->setEnabled(c->enabled);
    if (b.caption) {
      b.caption->setText(qs(c->text));
      b.caption->setEnabled(c->enabled);
    }
    if (b.unit) b.unit->setText(qs(c->unit));
    switch (c->kind) {
      case ControlKind::Number: {
        QLineEdit* edit = static_cast<ModelSpinBox*>(b.widget)->edit();
        const QString text = qs(c->editText);
        if (edit->text() != text) edit->setText(text);
        // A field whose range follows another choice (a reference value)
        // shows the range it has now.
        const QString tip = rangeTip(*c);
        if (b.widget->toolTip() != tip) {
          b.widget->setToolTip(tip);
          if (b.caption) b.caption->setToolTip(tip);
        }
        break;
      }
      case ControlKind::Text: {
        auto* edit = static_cast<QLineEdit*>(b.widget);
        const QString text = qs(c->editText);
        if (edit->text() != text) edit->setText(text);
        break;
      }
      case ControlKind::ReadOnly: {
        auto* edit = static_cast<QLineEdit*>(b.widget);
        const QString text = qs(c->editText);
        if (edit->text() != text) {
          edit->setText(text);
          // Shown whole from its first letter: wide enough for the text,
          // and scrolled to its start (setText leaves it at its end).
          edit->setMinimumWidth(std::max(edit->minimumWidth(), readOnlyWidthFor(*edit, text)));
          edit->setCursorPosition(0);
        }
        break;
      }
      case ControlKind::CheckBox:
      case ControlKind::Radio: {
        auto* button = static_cast<QAbstractButton*>(b.widget);
        button->setText(qs(c->text));
        if (button->isChecked() != c->checked) button->setChecked(c->checked);
        break;
      }
      case ControlKind::Combo: {
        auto* combo = static_cast<QComboBox*>(b.widget);
        bool same = combo->count() == static_cast<int>(c->items.size());
        for (int i = 0; same && i < combo->count(); ++i)
          same = combo->itemText(i) == qs(c->items[static_cast<size_t>(i)]);
        if (!same) {
          combo->clear();
          for (const std::string& item : c->items) combo->addItem(qs(item));
        }
        const int selection = c->selection >= 0 && c->selection < combo->count() ? c->selection : -1;
        if (combo->currentIndex() != selection) combo->setCurrentIndex(selection);
        break;
      }
      case ControlKind::Heading: {
        // A heading without text (a hint shown only in some states) takes
        // no row.
        auto* label = static_cast<QLabel*>(b.widget);
        label->setText(qs(c->text));
        label->setVisible(!c->text.empty());
        break;
      }
      case ControlKind::Button:
        static_cast<QPushButton*>(b.widget)->setText(qs(c->text));
        break;
      case ControlKind::Group:
        break;
    }
  }
  // Captions that follow values ("25.0 kph   ~ ") keep the columns aligned
  // down the whole form.
  if (built_) alignColumns();
  syncing_ = false;
}

// A modal dialog whose Escape key and close box go through the model.
class ModelDialog : public QDialog {
 public:
  ModelDialog(DialogModel& model, QWidget* parent) : QDialog(parent, kDialogFlags), model_(model) {}

  void reject() override {
    const std::optional<int> result = model_.cancel();
    if (result) done(*result);
  }

 private:
  DialogModel& model_;
};

}  // namespace

int runDialogWidget(DialogModel& dialog, QWidget* parent) {
  dialog.create();
  ModelDialog window(dialog, parent);
  window.setWindowTitle(qs(dialog.title()));
  FormView form(dialog, [&window](std::optional<int> result) {
    if (result) window.done(*result);
  });
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(form.build(&window));
  if (!form.closingButtons().empty()) {
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    for (QPushButton* button : form.closingButtons()) {
      row->addWidget(button);
      // A checking button that was refused: the field in question gets the
      // focus, as after a refused page.
      QObject::connect(button, &QPushButton::clicked, &window, [&window, &form] {
        if (window.isVisible()) form.focusAfterRefusal();
      });
    }
    layout->addLayout(row);
  }
  // Wide enough for the title ("inclination and final velocity powered
  // zero"), as far as the screen allows.
  const int screenWidth = window.screen() ? window.screen()->availableSize().width() : 1024;
  window.setMinimumWidth(
      std::min(screenWidth, std::max(window.minimumSizeHint().width(), widthForTitle(window, window.windowTitle()))));
  focusField(form.firstField());
  QTimer::singleShot(0, &window, [&form] { focusField(form.firstField()); });
  return window.exec();
}

int runPropertySheetWidget(SheetModel& sheet, QWidget* parent) {
  sheet.open();
  QDialog window(parent, kDialogFlags);
  window.setWindowTitle(qs(sheet.caption()));
  auto* layout = new QVBoxLayout(&window);
  auto* tabs = new QTabWidget(&window);
  layout->addWidget(tabs);
  auto* buttons =
      new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, &window);
  layout->addWidget(buttons);
  QPushButton* applyButton = buttons->button(QDialogButtonBox::Apply);

  std::vector<std::unique_ptr<FormView>> forms;
  auto updateApply = [&] { applyButton->setEnabled(sheet.applyEnabled()); };
  // Every page gets the size of the largest one, as far as the screen allows;
  // a page that still does not fit scrolls.
  QSize largest(0, 0);
  std::vector<QScrollArea*> scrolls;
  for (int i = 0; i < sheet.pageCount(); ++i) {
    forms.push_back(std::make_unique<FormView>(sheet.page(i), [&](std::optional<int>) { updateApply(); }));
    auto* scroll = new QScrollArea(tabs);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    QWidget* page = forms.back()->build(scroll);
    largest = largest.expandedTo(page->sizeHint());
    scroll->setWidget(page);
    scrolls.push_back(scroll);
    tabs->addTab(scroll, qs(sheet.page(i).title()));
  }
  const QSize available = window.screen() ? window.screen()->availableSize() * 0.8 : QSize(1024, 700);
  // Wide enough for every tab title as well.
  largest.setWidth(std::max(largest.width(), tabs->tabBar()->sizeHint().width()));
  const QSize pageSize = largest.boundedTo(available);
  for (QScrollArea* scroll : scrolls) scroll->setMinimumSize(pageSize);
  const auto syncAll = [&] {
    for (auto& form : forms) form->sync();
    updateApply();
  };
  const auto currentForm = [&]() -> FormView* {
    const int index = sheet.currentPage();
    return index >= 0 && index < static_cast<int>(forms.size()) ? forms[static_cast<size_t>(index)].get() : nullptr;
  };
  // A page refused its values: the sheet shows that page with the field in
  // question focused.
  const auto showRefusal = [&] {
    tabs->setCurrentIndex(sheet.currentPage());
    if (FormView* form = currentForm()) form->focusAfterRefusal();
  };
  QObject::connect(tabs, &QTabWidget::currentChanged, &window, [&](int index) {
    sheet.selectPage(index);
    syncAll();
    if (FormView* form = currentForm()) focusField(form->firstField());
  });
  QObject::connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, &window, [&] {
    const int result = sheet.pressOk();
    syncAll();
    if (result == 1) {
      window.done(1);
    } else {
      showRefusal();
    }
  });
  QObject::connect(applyButton, &QPushButton::clicked, &window, [&] {
    const int refused = sheet.pressApply();
    syncAll();
    if (refused >= 0) showRefusal();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &window, [&] { window.reject(); });
  tabs->setCurrentIndex(sheet.currentPage() < 0 ? 0 : sheet.currentPage());
  syncAll();
  // The first field of the page takes the focus (before the buttons would).
  const auto focusFirst = [&] {
    if (FormView* form = currentForm()) focusField(form->firstField());
  };
  focusFirst();
  QTimer::singleShot(0, &window, focusFirst);
  const int result = window.exec();
  return result == 1 ? 1 : sheet.pressCancel();
}

}  // namespace velkora::platform::qt
