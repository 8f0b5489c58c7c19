#pragma once
// Word search over the catalogue, one header per concern:
//   core/match_text.h        the matcher both searches share, and the first step of every search
//   core/title_search.h      the search over the article titles
//   core/search_history.h    the last five phrases and the word box's drop-down rows
//   core/line_treatment.h    how a line of an article file is stripped of its tags and matched
//   core/text_scanner.h      the vectorised scanner of one article file
//   core/full_text_search.h  the walk over every issue's article files, with helper threads
//   core/snippets.h          the text around each place the full-text search found
#include "core/full_text_search.h"
#include "core/line_treatment.h"
#include "core/match_text.h"
#include "core/search_history.h"
#include "core/snippets.h"
#include "core/text_scanner.h"
#include "core/title_search.h"
