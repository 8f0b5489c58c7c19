#include "ui/font_chooser.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace periscans {
namespace {

// The font as the font dialog can show it: named by the family and the style it is really drawn
// in. The dialog finds a style by name, and the name it derives from weight and slant ("Normal")
// is missing from families that call their regular face "Book", and from aliases such as
// "Sans Serif" that list no bold style: it would then offer another style (say "Condensed
// Italic"), which a change of size alone would bring along.
QFont OfferedFont(QFont font) {
  const QFontInfo drawn(font);
  if (QFontDatabase::families().contains(drawn.family())) {
    font.setFamilies({});
    font.setFamily(drawn.family());
  }
  const QStringList styles = QFontDatabase::styles(font.family());
  if (styles.contains(drawn.styleName())) {
    font.setStyleName(drawn.styleName());
    return font;
  }
  for (const QString& style : styles) {
    const QFont candidate = QFontDatabase::font(font.family(), style, drawn.pointSize());
    if (candidate.weight() == font.weight() && candidate.italic() == font.italic()) {
      font.setStyleName(style);
      break;
    }
  }
  return font;
}

}  // namespace

CFontColourDlg::CFontColourDlg(const QFont& font, const QColor& colour, QWidget* parent)
    : QDialog(parent), m_colour(colour) {
  setWindowTitle(QStringLiteral("Шрифт"));

  // A QFontDialog shown as a plain child widget: the font part of the window, with its own
  // buttons left out so that one "OK" answers for font and colour together.
  m_fontDialog = new QFontDialog(this);
  m_fontDialog->setObjectName(QStringLiteral("fontPart"));
  m_fontDialog->setWindowFlags(Qt::Widget);
  m_fontDialog->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
  m_fontDialog->setCurrentFont(OfferedFont(font));
  // Connected only now: offering the font above is not a change by the user.
  connect(m_fontDialog, &QFontDialog::currentFontChanged, this, [this] { m_bFontChanged = true; });
  // Escape or Enter inside the font part would end only that part and leave an empty window.
  connect(m_fontDialog, &QDialog::rejected, this, &QDialog::reject);
  connect(m_fontDialog, &QDialog::accepted, this, &QDialog::accept);

  auto* colourLabel = new QLabel(QStringLiteral("&Цвет:"), this);
  m_swatch = new QLabel(this);
  m_swatch->setObjectName(QStringLiteral("colourSwatch"));
  m_swatch->setFixedSize(48, 20);
  m_swatch->setFrameShape(QFrame::Box);
  m_swatch->setAutoFillBackground(true);
  m_swatch->setAccessibleName(QStringLiteral("Текущий цвет"));
  m_btnColour = new QPushButton(QStringLiteral("Выбрать цвет..."), this);
  m_btnColour->setObjectName(QStringLiteral("colourButton"));
  m_btnColour->setAutoDefault(false);
  colourLabel->setBuddy(m_btnColour);
  connect(m_btnColour, &QPushButton::clicked, this, &CFontColourDlg::OnColour);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* colourRow = new QHBoxLayout;
  colourRow->addWidget(colourLabel);
  colourRow->addWidget(m_swatch);
  colourRow->addWidget(m_btnColour);
  colourRow->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_fontDialog, 1);
  layout->addLayout(colourRow);
  layout->addWidget(buttons);

  setCurrentColour(colour);
}

QFont CFontColourDlg::currentFont() const {
  return m_fontDialog->currentFont();
}

void CFontColourDlg::setCurrentColour(const QColor& colour) {
  m_colour = colour;
  QPalette palette = m_swatch->palette();
  palette.setColor(QPalette::Window, colour);
  m_swatch->setPalette(palette);
  m_swatch->setAccessibleDescription(colour.name());
}

void CFontColourDlg::OnColour() {
  const QColor chosen = QColorDialog::getColor(m_colour, this, QStringLiteral("Цвет"));
  if (chosen.isValid()) {
    setCurrentColour(chosen);
  }
}

std::optional<FontChoice> QtFontChooser::Choose(const QFont& font, const QColor& colour, QWidget* parent) {
  CFontColourDlg dialog(font, colour, parent);
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  return FontChoice{dialog.currentFont(), dialog.fontChanged(), dialog.currentColour()};
}

}  // namespace periscans
