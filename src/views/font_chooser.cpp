#include "views/font_chooser.h"

#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <cmath>

namespace velkora::views {
namespace {

struct NamedColor {
  const char* name;
  QRgb rgb;
};

// The sixteen colours of a classic font dialog.
const NamedColor kColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x800000},  {"Green", 0x008000}, {"Olive", 0x808000},
    {"Navy", 0x000080},   {"Purple", 0x800080},  {"Teal", 0x008080},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},     {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF},  {"White", 0xFFFFFF},
};

QFont fontOf(const QTextCharFormat& format, const QFont& paneFont) {
  QFont font = paneFont;
  const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
  if (!families.isEmpty() && !families.front().isEmpty()) font.setFamily(families.front());
  if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0) {
    font.setPointSizeF(format.fontPointSize());
  }
  font.setWeight(format.fontWeight() >= QFont::Bold ? QFont::Bold : QFont::Normal);
  font.setItalic(format.fontItalic());
  font.setUnderline(format.fontUnderline());
  font.setStrikeOut(format.fontStrikeOut());
  return font;
}

// The family the dialog can show for `font`: its own when it is installed,
// else the one the system draws it with (a metric twin such as Liberation
// Mono for Courier New). The dialog would otherwise fall back to the
// application's font.
QString shownFamily(const QFont& font) {
  const QString family = font.family();
  if (QFontDatabase::families().contains(family, Qt::CaseInsensitive)) return family;
  return QFontInfo(font).family();
}

}  // namespace

QTextCharFormat fontChangeFormat(const QFont& font, const QColor& color) {
  QTextCharFormat format;
  format.setFontFamilies({font.family()});
  // The size goes in tenths of a point.
  const double size = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
  format.setFontPointSize(std::round(size * 10.0) / 10.0);
  format.setFontWeight(font.weight() >= QFont::Bold ? QFont::Bold : QFont::Normal);
  format.setFontItalic(font.italic());
  format.setFontUnderline(font.underline());
  format.setFontStrikeOut(font.strikeOut());
  format.setForeground(color.isValid() ? color : QColor(Qt::black));
  return format;
}

bool chooseFontWithColor(QWidget* owner, const QTextCharFormat& current, const QFont& paneFont,
                         QTextCharFormat& chosen) {
  QDialog dialog(owner);
  dialog.setWindowTitle(QStringLiteral("Font"));
  auto* layout = new QVBoxLayout(&dialog);

  auto* fonts = new QFontDialog(&dialog);
  fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
  fonts->setWindowFlags(Qt::Widget);
  const QFont initialFont = fontOf(current, paneFont);
  QFont shown = initialFont;
  shown.setFamily(shownFamily(initialFont));
  fonts->setCurrentFont(shown);
  layout->addWidget(fonts);
  // The embedded font dialog is a dialog of its own: Escape (or Return) in
  // one of its fields would close it alone and leave the outer frame with
  // only the colour row. Its ending ends the outer dialog instead.
  QObject::connect(fonts, &QDialog::rejected, &dialog, &QDialog::reject);
  QObject::connect(fonts, &QDialog::accepted, &dialog, &QDialog::accept);

  auto* colorRow = new QHBoxLayout;
  colorRow->addWidget(new QLabel(QStringLiteral("Color:"), &dialog));
  auto* colors = new QComboBox(&dialog);
  const QColor initial = current.foreground().style() != Qt::NoBrush ? current.foreground().color() : QColor(Qt::black);
  int selected = -1;
  for (const NamedColor& c : kColors) {
    QPixmap swatch(16, 16);
    swatch.fill(QColor::fromRgb(c.rgb));
    colors->addItem(QIcon(swatch), QString::fromLatin1(c.name), QColor::fromRgb(c.rgb));
    if (QColor::fromRgb(c.rgb).rgb() == initial.rgb()) selected = colors->count() - 1;
  }
  if (selected < 0) {
    QPixmap swatch(16, 16);
    swatch.fill(initial);
    colors->addItem(QIcon(swatch), QStringLiteral("Custom"), initial);
    selected = colors->count() - 1;
  }
  colors->setCurrentIndex(selected);
  colorRow->addWidget(colors, 1);
  layout->addLayout(colorRow);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);

  if (dialog.exec() != QDialog::Accepted) return false;
  QFont result = fonts->currentFont();
  // Left on the family shown for the pane's font: the pane keeps its own name.
  if (result.family() == shown.family()) result.setFamily(initialFont.family());
  chosen = fontChangeFormat(result, colors->currentData().value<QColor>());
  return true;
}

}  // namespace velkora::views
