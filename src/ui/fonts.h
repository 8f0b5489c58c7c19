#pragma once
// Painting fonts and colours from the stored LOGFONT records and COLORREF values. The stored
// records stay the truth; these are derived for one paint. GUI thread only (needs the
// QGuiApplication for font metrics).
#include <QColor>
#include <QFont>
#include <cstdint>

#include "core/types.h"

namespace periscans {

// A QFont for painting with `lf`:
// - size: a negative height is the character height (the em size without internal leading),
//   which is what a QFont pixel size means, so it is used as it is; a positive height is the
//   cell height (ascent + descent), so the pixel size is scaled until the font's ascent plus
//   descent matches it as closely as the font allows; 0 keeps the desktop font's size;
// - weight 1:1 (0, "don't care", is normal), italic, underline, strike-out;
// - family: the face name (Windows-1251 bytes); an empty face name or "MS Sans Serif" (any
//   letter case), the old bitmap font no Linux desktop has, gives the desktop's general font; the
//   style hint follows the family bits of pitch-and-family (Swiss: sans serif, Roman: serif,
//   Modern or fixed pitch: typewriter, Script: cursive, Decorative: decorative);
// - quality 3 (non-antialiased) and 4 (antialiased) set the antialiasing preference.
// Width, escapement, orientation, character set and precisions are not used: Qt draws Unicode
// text horizontally at the font's natural width.
QFont FontFromLogFont(const LogFont& lf);

// A Windows COLORREF (0x00BBGGRR) as an opaque QColor; the top byte is ignored.
QColor ColorFromColorRef(uint32_t colour);
// The COLORREF of a colour; its alpha is dropped.
uint32_t ColorRefFromColor(const QColor& colour);

// The LOGFONT of a font the user chose, such that FontFromLogFont gives the same look back:
// - height: minus the pixel size the font gets on the screen (a character height);
// - weight, italic, underline and strike-out as the font has them;
// - character set: Cyrillic (204) when the family covers Cyrillic, else the default set (1);
// - face name: the family in Windows-1251, cut to 31 bytes (a longer or non-Windows-1251 name
//   cannot be stored as it is and then reads back as another family);
// - pitch and family: the pitch of the matched font, the family bits from the font's style hint,
//   or from `base` when the font has none;
// - width, escapement and orientation 0; precisions and quality stay those of `base`.
LogFont LogFontFromFont(const QFont& font, const LogFont& base);

}  // namespace periscans
