#pragma once
// A generated collection of issues with article files for the text index tests: InternetZone
// issues ("izone<n>/frame/left.htm") whose links name article files below "art/" (and
// "frame/main.htm"), made of lines drawn from a table of the kinds the line treatment treats
// apart (tags cut out of a word, tags spanning a line end, a phrase only inside a tag, a stray
// ">", lone CR line ends, capitals in Latin and Cyrillic), plus one article larger than the
// scanner's piece. Windows-1251 bytes. Every file's times are set an hour back, so that an index
// built at once records them (a file modified moments before it is read is not recorded).
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/temp_dir.h"

namespace periscans::testing {

// The lines articles are made of.
inline const std::vector<std::string>& ArticleLines() {
  static const std::vector<std::string> lines = {
      // "Модем и <b>Speed</b>ster, сеть."
      "<p class=\"text\">\xCC\xEE\xE4\xE5\xEC \xE8 <b>Speed</b>ster, \xF1\xE5\xF2\xFC.</p>",
      // A tag spanning a line end: what follows its ">" stands after a stray ">" and is not text.
      "<table width=\"100%\" border=\"0\"\r\n cellpadding=\"2\"><tr><td>ZyXEL Omni</td></tr></table>",
      // Only in an attribute: "Пентиум 4 в теге".
      "<img src=\"p.gif\" alt=\"\xCF\xE5\xED\xF2\xE8\xF3\xEC 4 \xE2 \xF2\xE5\xE3\xE5\">",
      // "ПЕНТИУМ 4 и Windows XP"
      "\xCF\xC5\xCD\xD2\xC8\xD3\xCC 4 \xE8 Windows XP",
      // "пентиум 4, windows"
      "\xEF\xE5\xED\xF2\xE8\xF3\xEC 4, windows",
      // A phrase joined across cut tags: "zyxel omni рядом".
      "Zy<i>XEL</i> Om<b>ni</b> \xF0\xFF\xE4\xEE\xEC",
      "ab cd ef",
      "a > b and c",
      // "<b" then ">Прыжок</b>" on the next line.
      "<b\r\n>\xCF\xF0\xFB\xE6\xEE\xEA</b>",
      // Lone CR: "слово" and "слово2" are two lines.
      "\xF1\xEB\xEE\xE2\xEE\r\xF1\xEB\xEE\xE2\xEE"
      "2",
      // "ёлка Ёж"
      "\xB8\xEB\xEA\xE0 \xA8\xE6",
      "word-wordy wordy word",
      // "<a href="x.htm">ссылка</a> конец строки"
      "<a href=\"x.htm\">\xF1\xF1\xFB\xEB\xEA\xE0</a> \xEA\xEE\xED\xE5\xF6 \xF1\xF2\xF0\xEE\xEA\xE8",
      // A phrase split by a line end.
      "Pentium\r\n4 here",
      "rare phrase QuuxFrobnicate",
      "<p>ordinary words of an article about modems and networks</p>",
      "<p>ordinary words of an article about modems and networks</p>",
      "<p>ordinary words of an article about modems and networks</p>",
  };
  return lines;
}

inline void SetTimesBack(const std::string& path, time_t seconds = 3600) {
  const timespec times[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Writes `issues` issues of `articles` articles each into `dir`.
inline void WriteArticleCollection(const TempDir& dir, int issues = 6, int articles = 12, unsigned seed = 7) {
  std::mt19937 rng(seed);
  const std::vector<std::string>& pool = ArticleLines();
  for (int n = 1; n <= issues; ++n) {
    const std::string folder = "izone" + std::to_string(n);
    std::string contents;
    for (int k = 1; k <= articles; ++k) {
      const bool main = k == articles && n % 2 == 0;  // "main.htm" is "frame/main.htm"
      const std::string link = main ? "main.htm" : "../art/a" + std::to_string(k) + ".htm";
      contents += "<li><a href=\"" + link + "\">Article " + std::to_string(k) + "</a></li>\r\n";
      std::string body = "<html><body>\r\n";
      const int lines = 3 + static_cast<int>(rng() % 12);
      for (int l = 0; l < lines; ++l) {
        body += pool[rng() % pool.size()];
        body += (rng() % 5 == 0) ? "\n" : "\r\n";
      }
      if (n == 1 && k == 1) {
        // Larger than the scanner's piece (1 MiB): read piece by piece, the phrase at its end.
        while (body.size() < (size_t{1} << 20) + 4096) {
          body += "<p>filler text of a long page</p>\r\n";
        }
        body += "the last line holds QuuxFrobnicate too\r\n";
      }
      body += "</body></html>\r\n";
      SetTimesBack(
          dir.Write(folder + "/" + (main ? "frame/main.htm" : "art/a" + std::to_string(k) + ".htm"), body));
    }
    SetTimesBack(dir.Write(folder + "/frame/left.htm", contents));
  }
}

}  // namespace periscans::testing
