#include "ui/fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/codepage.h"

namespace periscans {
namespace {

constexpr uint8_t kFixedPitch = 1;
constexpr uint8_t kFamilyMask = 0xF0;
constexpr uint8_t kFamilyRoman = 0x10;
constexpr uint8_t kFamilySwiss = 0x20;
constexpr uint8_t kFamilyModern = 0x30;
constexpr uint8_t kFamilyScript = 0x40;
constexpr uint8_t kFamilyDecorative = 0x50;
constexpr uint8_t kNonAntialiasedQuality = 3;
constexpr uint8_t kAntialiasedQuality = 4;

QFont::StyleHint HintFor(uint8_t pitchAndFamily) {
  switch (pitchAndFamily & kFamilyMask) {
    case kFamilyRoman:
      return QFont::Serif;
    case kFamilySwiss:
      return QFont::SansSerif;
    case kFamilyModern:
      return QFont::TypeWriter;
    case kFamilyScript:
      return QFont::Cursive;
    case kFamilyDecorative:
      return QFont::Decorative;
    default:
      break;
  }
  return (pitchAndFamily & 3) == kFixedPitch ? QFont::TypeWriter : QFont::AnyStyle;
}

// Windows asks for the font whose cell (ascent + descent) is the given height; a few rounds of
// proportional correction get as close as the font's rasterised metrics allow.
void SetCellHeight(QFont& font, int cell) {
  int px = cell;
  font.setPixelSize(px);
  for (int round = 0; round < 3; ++round) {
    const int got = QFontMetrics(font).height();
    if (got <= 0 || got == cell) {
      return;
    }
    const int next = std::max(1, static_cast<int>(std::lround(static_cast<double>(px) * cell / got)));
    if (next == px) {
      return;
    }
    px = next;
    font.setPixelSize(px);
  }
}

}  // namespace

QFont FontFromLogFont(const LogFont& lf) {
  const QString face = QString::fromStdString(Cp1251ToUtf8(lf.faceName)).trimmed();
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  if (!face.isEmpty() && face.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) != 0) {
    font.setFamilies({face});
  }
  font.setStyleHint(HintFor(lf.pitchAndFamily));
  if ((lf.pitchAndFamily & 3) == kFixedPitch) {
    font.setFixedPitch(true);
  }

  const int weight = lf.weight == 0 ? 400 : std::clamp(lf.weight, 1, 1000);
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setItalic(lf.italic != 0);
  font.setUnderline(lf.underline != 0);
  font.setStrikeOut(lf.strikeOut != 0);
  if (lf.quality == kNonAntialiasedQuality) {
    font.setStyleStrategy(QFont::NoAntialias);
  } else if (lf.quality == kAntialiasedQuality) {
    font.setStyleStrategy(QFont::PreferAntialias);
  }

  if (lf.height < 0) {
    // INT32_MIN has no positive counterpart; any height that large is nonsense anyway.
    font.setPixelSize(static_cast<int>(std::min<int64_t>(-static_cast<int64_t>(lf.height), 0x7FFF)));
  } else if (lf.height > 0) {
    SetCellHeight(font, std::min(lf.height, 0x7FFF));
  }
  return font;
}

QColor ColorFromColorRef(uint32_t colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

}  // namespace periscans
