#include "ui/font_choice_dlg.h"

#include <QPushButton>

#include "platform/qt/dialog_units.h"
#include "ui/font_chooser.h"
#include "ui/fonts.h"

namespace periscans {
namespace {

struct ElementButton {
  int id;
  const char* objectName;
  int y;  // dialog units
  FontSet::Element element;
  const char* caption;  // UTF-8
};

// Top to bottom, as in the template.
constexpr ElementButton kButtons[] = {
    {1013, "articleTitleButton", 7, FontSet::kArticleTitle, "Названия статей в правом окне"},
    {1019, "selectedTitleButton", 23, FontSet::kSelectedTitle, "Название выбранной статьи"},
    {1020, "foundTitleButton", 39, FontSet::kFoundTitle, "Название найденной статьи"},
    {1014, "summaryButton", 55, FontSet::kSummary, "Краткое содержание статьи"},
    {1015, "sectionTitleButton", 71, FontSet::kSectionTitle, "Название раздела"},
};

}  // namespace

CFontChoiceDlg::CFontChoiceDlg(FontSet& fonts, FontChooser& chooser, std::function<void()> changed,
                               QWidget* parent)
    : QDialog(parent), m_fonts(fonts), m_chooser(chooser), m_changed(std::move(changed)) {
  // The caption ends in two spaces.
  setWindowTitle(QStringLiteral("Выбор  "));
  setFont(DialogFont());
  const DialogUnits du(font());
  setFixedSize(du.X(158), du.Y(111));

  for (const ElementButton& b : kButtons) {
    auto* button = new QPushButton(QString::fromUtf8(b.caption), this);
    button->setObjectName(QLatin1String(b.objectName));
    // Push-like radio buttons: one stays pressed; arrow keys move between them, Space chooses.
    button->setCheckable(true);
    button->setAutoExclusive(true);
    // Enter belongs to "OK", as in a dialog whose radio buttons are not push buttons.
    button->setAutoDefault(false);
    button->setGeometry(du.Rect(7, b.y, 144, 16));
    const FontSet::Element element = b.element;
    // A button acts when it becomes the chosen one, however that happened (mouse, keyboard or an
    // assistive "Toggle"), and when the chosen one is pressed again (a click that changes no
    // state: the press found it checked already).
    connect(button, &QPushButton::pressed, this, [this, button] { m_pressedChecked = button->isChecked(); });
    connect(button, &QPushButton::toggled, this, [this, element](bool on) {
      if (on) {
        m_pressedChecked = false;  // the click under way, if any, has nothing left to do
        ChooseElement(element);
      }
    });
    connect(button, &QPushButton::clicked, this, [this, element] {
      if (m_pressedChecked) {
        m_pressedChecked = false;
        ChooseElement(element);
      }
    });
    m_buttons[b.id] = button;
  }

  m_btnOk = new QPushButton(QStringLiteral("OK"), this);
  m_btnOk->setObjectName(QStringLiteral("okButton"));
  m_btnOk->setDefault(true);
  m_btnOk->setGeometry(du.Rect(54, 90, 50, 14));
  connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

QAbstractButton* CFontChoiceDlg::Button(int id) const {
  const auto it = m_buttons.find(id);
  return it == m_buttons.end() ? nullptr : it->second;
}

void CFontChoiceDlg::ChooseElement(FontSet::Element element) {
  FontElement& target = m_fonts.elements[element];
  const QColor colour = ColorFromColorRef(target.colour);
  const std::optional<FontChoice> choice = m_chooser.Choose(FontFromLogFont(target.font), colour, this);
  if (!choice) {
    return;
  }
  // Only what the user changed is rewritten: the stored record is the truth, and a QFont cannot
  // carry every byte of it.
  if (choice->fontChanged) {
    target.font = LogFontFromFont(choice->font, target.font);
  }
  if (choice->colour.isValid() && ColorRefFromColor(choice->colour) != ColorRefFromColor(colour)) {
    target.colour = ColorRefFromColor(choice->colour);
  }
  if (m_changed) {
    m_changed();
  }
}

}  // namespace periscans
