/*
 * Cuts HTML tags out of lines and decides which remains get matched. TreatLine works on one string
 * and calls match itself. StripTags copies a buffer to an output while noting in TagStripState
 * what the current line held, and at a line break EndLine uses those notes to keep the copied text
 * or rewind over it. Both follow one rule, so a change to either belongs in the other too.
 */
#include "core/line_treatment.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace periscans {
namespace {

constexpr size_t kNone = std::string::npos;

}  // namespace

bool TreatLine(std::string& line, bool& inTag, const std::function<bool(std::string&)>& match) {
  bool any = false;
  const bool hasLt = line.find('<') != kNone;
  if (hasLt) {
    inTag = true;
  }
  if (line.find('>') != kNone) {
    inTag = false;
  }
  if (!hasLt) {
    const size_t gt = line.find('>');
    if (gt != kNone) {
      // Text up to the ">" is cut as the end of an earlier line's tag, even when none was open: "a
      // > b" leaves " b".
      line.erase(0, gt + 1);
      if (!line.empty()) {
        any = match(line) || any;
      }
    } else if (!line.empty() && !inTag) {
      any = match(line) || any;
    }
  }
  for (size_t p = line.find('<'); p != kNone; p = line.find('<')) {
    inTag = true;
    const size_t q = line.find('>', p);
    if (q != kNone) {
      line.erase(p, q - p + 1);
      inTag = false;
    } else {
      line.erase(p);
    }
    if (line.empty()) {
      break;
    }
    // Waits until the last tag is gone: "a<b>c<i>d" passes through "ac<i>d" and is matched once,
    // as "acd". A leftover ">", as in "a>b<i>", rules the line out.
    if (line.find('<') == kNone && line.find('>') == kNone && !inTag) {
      any = match(line) || any;
    }
  }
  return any;
}

void TagStripState::EndLine(char* text) {
  if (!seenLt) {
    if (gtCut != kNone) {
      // No tag opens here: what follows the first ">" is matched as it stands.
      const size_t len = out - gtCut;
      if (len > 0) {
        // The ranges can overlap, hence memmove: "ab>cd" at the output's start has gtCut 3 and out
        // 5, so 2 bytes move to offset 0.
        std::memmove(text + lineStart, text + gtCut, len);
        out = lineStart + len;
        Keep(text);
      } else {
        out = lineStart;
      }
      inTag = false;
    } else if (out > lineStart && !inTag) {
      Keep(text);
    } else {
      out = lineStart;
    }
  } else {
    // Tags were cut out; the rest counts only when no ">" is left over and the last tag closed.
    if (!strayGt && !inTagNow && out > lineStart) {
      Keep(text);
    } else {
      out = lineStart;
    }
    inTag = inTagNow;
  }
  // Clears only what describes this line; inTag and pendingCr carry on into the next.
  seenLt = inTagNow = strayGt = false;
  gtCut = kNone;
}

// Stays out of a tag with 16-byte steps while it can; a tag is skipped the same way.
void StripTags(const char* p, const char* const end, char* const text, TagStripState& st) {
#if defined(__SSE2__)
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i gt = _mm_set1_epi8('>');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
#endif
  while (p < end) {
    // The flag lives in st, so a CR LF pair split between two calls still counts as one break.
    if (st.pendingCr) {
      st.pendingCr = false;
      if (*p == '\n') {
        ++p;
        continue;
      }
    }
    // Text of a line that begins inside an older tag is copied too: only a later ">" or the line's
    // end settles whether it counts.
    if (!st.inTagNow) {
      size_t o = st.out;
#if defined(__SSE2__)
      while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        // Stores all 16 bytes before looking at the mask; those past the first hit lie beyond o
        // and don't count as written.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text + o), v);
        if (mask == 0) {
          p += 16;
          o += 16;
          continue;
        }
        // Bit k of the mask stands for byte k, so the lowest set bit is the first special
        // character. The mask is nonzero here, as __builtin_ctz requires.
        const unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
        p += k;
        o += k;
        break;
      }
#endif
      // Handles the last bytes, fewer than 16, and the whole text without SSE2; after a hit above
      // it stops at once.
      while (p < end && *p != '<' && *p != '>' && !IsLineBreak(*p)) {
        text[o++] = *p++;
      }
      st.out = o;
      if (p == end) {
        break;
      }
      const char c = *p++;
      if (c == '<') {
        st.seenLt = true;
        st.inTagNow = true;
      } else if (c == '>') {
        if (!st.seenLt && st.gtCut == kNone) {
          st.gtCut = st.out + 1;
        }
        st.strayGt = true;
        text[st.out++] = '>';
      } else {
        st.EndLine(text);
        st.pendingCr = c == '\r';
      }
    } else {
#if defined(__SSE2__)
      // "<" is not searched for: inside a tag it is skipped, so "<a<b>c" leaves "c", as in
      // TreatLine.
      while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit =
            _mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask == 0) {
          p += 16;
          continue;
        }
        p += __builtin_ctz(mask);
        break;
      }
#endif
      while (p < end && *p != '>' && !IsLineBreak(*p)) {
        ++p;
      }
      if (p == end) {
        break;
      }
      const char c = *p++;
      if (c == '>') {
        st.inTagNow = false;
      } else {
        // The tag is still open, so EndLine drops the line's text and sets inTag for the next
        // line.
        st.EndLine(text);
        st.pendingCr = c == '\r';
      }
    }
  }
}

}  // namespace periscans
