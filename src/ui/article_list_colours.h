#pragma once
// The colours the article list is drawn on: a background that keeps the stored text colours
// readable whatever the desktop's palette, and the colour of what the list draws besides text
// (the marks of selected and found entries, the keyboard's focus cue). Pure functions; any thread.
#include <QColor>
#include <array>

#include "core/types.h"

namespace periscans {

// The contrast ratio of two colours by the WCAG 2 formula: from 1 (the same) to 21 (black on
// white). Alpha is ignored.
double ContrastRatio(const QColor& a, const QColor& b);

// The least contrast that keeps text readable.
inline constexpr double kReadableContrast = 4.5;

// The background for the text colours of `fonts`. The stored colours are meant for a white list,
// so white it is while the titles, summaries, section headings and found titles all read on it
// (the selected title keeps whatever colour the user chose: its mark is not its colour alone).
// Otherwise (the user's colours are themselves light): the desktop's `paletteBase` when they all
// read on it, else whichever of white and black leaves the least readable of them the most
// contrast.
QColor ArticleListBackground(const FontSet& fonts, const QColor& paletteBase);

// Black or white, whichever stands out more on `background`: the colour of the marks and of the
// focus cue.
QColor ArticleListInk(const QColor& background);

}  // namespace periscans
