#pragma once
// The font choice for one element of the article list's fonts: a font together with a text
// colour. Behind an interface so that the dialog that asks for it can run without a modal loop in
// tests. GUI thread only.
#include <QColor>
#include <QDialog>
#include <QFont>
#include <optional>

class QFontDialog;
class QLabel;
class QPushButton;

namespace periscans {

struct FontChoice {
  QFont font;
  bool fontChanged = false;  // false: the user left the font as it was offered
  QColor colour;
};

class FontChooser {
 public:
  virtual ~FontChooser() = default;
  // Asks for a font and a colour, offering `font` and `colour` as the current choice. Returns
  // when the user has answered: the choice, or nullopt when cancelled. `parent` may be null.
  virtual std::optional<FontChoice> Choose(const QFont& font, const QColor& colour, QWidget* parent) = 0;
};

// The font dialog: the desktop's font choice (QFontDialog with its effects, strike-out and
// underline; object name "fontPart") with a colour button ("colourButton") and a swatch of the
// colour ("colourSwatch") below it, "OK" and "Отмена". Opens on the font and the colour it
// is given, so OK without touching either gives both back unchanged.
class CFontColourDlg : public QDialog {
  Q_OBJECT

 public:
  CFontColourDlg(const QFont& font, const QColor& colour, QWidget* parent);

  QFont currentFont() const;
  QColor currentColour() const { return m_colour; }
  void setCurrentColour(const QColor& colour);
  // True once the user changed anything in the font part.
  bool fontChanged() const { return m_bFontChanged; }

 private:
  void OnColour();

  QFontDialog* m_fontDialog = nullptr;  // embedded, without buttons of its own
  QPushButton* m_btnColour = nullptr;   // opens the colour dialog
  QLabel* m_swatch = nullptr;           // shows the current colour

  QColor m_colour;
  bool m_bFontChanged = false;
};

// Runs CFontColourDlg modally.
class QtFontChooser : public FontChooser {
 public:
  std::optional<FontChoice> Choose(const QFont& font, const QColor& colour, QWidget* parent) override;
};

}  // namespace periscans
