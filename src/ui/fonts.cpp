/*
 * Converts stored LogFont records and COLORREF values to the QFont and QColor that Qt paints with,
 * and converts fonts and colours back. FontFromLogFont starts from the desktop's general font and
 * lays the record's fields over it, calling SetCellHeight when the height is positive.
 * LogFontFromFont goes the other way and takes from a base record what it does not derive from the
 * font. No state is kept between calls.
 */
#include "ui/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/codepage.h"

namespace periscans {
namespace {

constexpr uint8_t kFixedPitch = 1;
constexpr uint8_t kVariablePitch = 2;
constexpr uint8_t kPitchMask = 3;
constexpr uint8_t kFamilyMask = 0xF0;
constexpr uint8_t kFamilyRoman = 0x10;
constexpr uint8_t kFamilySwiss = 0x20;
constexpr uint8_t kFamilyModern = 0x30;
constexpr uint8_t kFamilyScript = 0x40;
constexpr uint8_t kFamilyDecorative = 0x50;
constexpr uint8_t kNonAntialiasedQuality = 3;
constexpr uint8_t kAntialiasedQuality = 4;

// The family bits win over the pitch, which counts only when they name none of the five families.
// So 0x21 gives SansSerif although its pitch is fixed, while 0x01 gives TypeWriter.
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
  return (pitchAndFamily & kPitchMask) == kFixedPitch ? QFont::TypeWriter : QFont::AnyStyle;
}

// The family bits of a style hint; 0 (don't care) when the hint names none.
uint8_t FamilyFor(QFont::StyleHint hint) {
  switch (hint) {
    case QFont::Serif:
      return kFamilyRoman;
    case QFont::SansSerif:
      return kFamilySwiss;
    case QFont::TypeWriter:
    case QFont::Monospace:
      return kFamilyModern;
    case QFont::Cursive:
      return kFamilyScript;
    case QFont::Decorative:
      return kFamilyDecorative;
    default:
      break;
  }
  return 0;
}

// Windows asks for the font whose cell (ascent + descent) is the given height; a few rounds of
// proportional correction get as close as the font's rasterised metrics allow.
void SetCellHeight(QFont& font, int cell) {
  int px = cell;
  font.setPixelSize(px);
  // For a cell of 16 whose first try measures 19, the next size is 16 * 16 / 19, rounded to 13.
  // Rounding can make sizes alternate around the target, so the rounds are bounded.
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
  if ((lf.pitchAndFamily & kPitchMask) == kFixedPitch) {
    font.setFixedPitch(true);
  }

  // 0 must be replaced before the clamp, which would otherwise turn it into 1, the thinnest
  // weight.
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

  // The size is set last because SetCellHeight measures the font, and its metrics depend on the
  // family, weight and slant chosen above.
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

// An invalid colour would come out as 0, the same as black, so ChooseElement checks validity
// first.
uint32_t ColorRefFromColor(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return static_cast<uint32_t>(rgb.red()) | (static_cast<uint32_t>(rgb.green()) << 8) |
         (static_cast<uint32_t>(rgb.blue()) << 16);
}

LogFont LogFontFromFont(const QFont& font, const LogFont& base) {
  constexpr uint8_t kCyrillicCharset = 204;
  constexpr uint8_t kDefaultCharset = 1;
  constexpr size_t kFaceNameMax = 31;

  // QFontInfo describes the font actually matched, QFont the one requested: size and pitch come
  // from the first, weight, style and family name from the second.
  const QFontInfo info(font);
  LogFont lf;
  // The size the font really gets on this screen, whether it was asked for in points or pixels.
  lf.height = -std::max(1, info.pixelSize());
  lf.weight = std::clamp(static_cast<int>(font.weight()), 1, 1000);
  lf.italic = font.italic() ? 1 : 0;
  lf.underline = font.underline() ? 1 : 0;
  lf.strikeOut = font.strikeOut() ? 1 : 0;
  lf.charSet = QFontDatabase::writingSystems(font.family()).contains(QFontDatabase::Cyrillic)
                   ? kCyrillicCharset
                   : kDefaultCharset;
  lf.outPrecision = base.outPrecision;
  lf.clipPrecision = base.clipPrecision;
  lf.quality = base.quality;
  const uint8_t family = FamilyFor(font.styleHint());
  // Masking keeps the old pitch out: a base of 0x31 and a variable-pitch font without a hint give
  // 0x32, not 0x33.
  lf.pitchAndFamily = static_cast<uint8_t>((info.fixedPitch() ? kFixedPitch : kVariablePitch) |
                                           (family != 0 ? family : (base.pitchAndFamily & kFamilyMask)));
  std::string face = Utf8ToCp1251(font.family().toStdString());
  // The cut comes after the conversion, where each character is one byte, so none is split. The
  // minimum keeps a shorter name from being padded with zero bytes.
  face.resize(std::min(face.size(), kFaceNameMax));
  lf.faceName = std::move(face);
  return lf;
}

}  // namespace periscans
