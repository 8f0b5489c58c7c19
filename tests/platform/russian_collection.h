#pragma once
// A collection named in Russian, as collections in this program's field are, made in a fresh
// temporary folder. Names on disk are UTF-8 unless said otherwise; the contents pages are
// Windows-1251 and link in Windows-1251:
//
//   Журналы 2004/                         the working directory (Cyrillic, a space, digits)
//     gold5 ЁЖ/                           capitals: the catalogue holds "gold5 ёж"
//       frame/left.htm                    ../статьи/ёж.htm
//       статьи/ёж.htm
//     izone57 спецвыпуск/                 an issue folder with a Cyrillic suffix
//       index.htm
//       frame/left.htm                    ../статьи/первая.htm   (an up-link into a Cyrillic folder)
//                                         ../Статьи/ВТОРАЯ.htm   (another Cyrillic case than on disk)
//                                         ../art/a1.htm
//       статьи/первая.htm, статьи/вторая.htm, art/a1.htm
//     izone60<0xFF>/                      a name that is not UTF-8: listed as "izone60?"
//       frame/left.htm                    ../art/a1.htm
//       art/a1.htm
//     izone61 ★/                          a character with no Windows-1251 byte: "izone61 ?"
//       frame/left.htm                    ../art/a1.htm
//       art/a1.htm
//
// Every article holds the word "клад" except izone57's art/a1.htm. Catalogue order: gold5 ёж,
// izone57 спецвыпуск, izone60?, izone61 ?.
#include <string>

#include "platform/codepage.h"
#include "platform/temp_dir.h"

namespace periscans::testing {

// A UTF-8 literal of a test spelt as the program holds it (Windows-1251).
inline std::string W(const std::string& utf8) {
  return Utf8ToCp1251(utf8);
}

class RussianCollection {
 public:
  RussianCollection() {
    dir_ = tmp_.MakeDir("Журналы 2004");
    Issue("gold5 ЁЖ", {{"../статьи/ёж.htm", "Ёж в тумане"}});
    Write("gold5 ЁЖ/статьи/ёж.htm", "<p>Ёжик нашёл клад.</p>");
    Issue("izone57 спецвыпуск", {{"../статьи/первая.htm", "Первая статья"},
                                 {"../Статьи/ВТОРАЯ.htm", "Вторая статья"},
                                 {"../art/a1.htm", "English one"}});
    Write("izone57 спецвыпуск/index.htm", "<html>start</html>");
    Write("izone57 спецвыпуск/статьи/первая.htm", "<p>Первый клад.</p>");
    Write("izone57 спецвыпуск/статьи/вторая.htm", "<p>Второй <b>клад</b>.</p>");
    Write("izone57 спецвыпуск/art/a1.htm", "<p>Nothing here.</p>");
    for (const char* folder : {"izone60\xFF", "izone61 ★"}) {
      Issue(folder, {{"../art/a1.htm", "Статья"}});
      Write(std::string(folder) + "/art/a1.htm", "<p>Клад.</p>");
    }
  }

  // The working directory as it is on disk, and as the program holds it.
  const std::string& Dir() const { return dir_; }
  std::string Pattern() const { return W(dir_) + "/*"; }
  // A path below the working directory as it is on disk.
  std::string OnDisk(const std::string& rel) const { return dir_ + "/" + rel; }
  const TempDir& Tmp() const { return tmp_; }

 private:
  struct Link {
    std::string href, title;  // UTF-8 here; written in Windows-1251
  };
  void Issue(const std::string& folder, std::initializer_list<Link> links) {
    std::string page = "<html><body>\n<tr><td><b>" + W("Раздел") + "</b></td></tr>\n";
    for (const Link& link : links) {
      page += "<li><a href=\"" + W(link.href) + "\">" + W(link.title) + "</a></li>\n";
    }
    page += "</body></html>\n";
    tmp_.Write("Журналы 2004/" + folder + "/frame/left.htm", page);
  }
  void Write(const std::string& rel, const std::string& utf8Text) {
    tmp_.Write("Журналы 2004/" + rel, W(utf8Text));
  }

  TempDir tmp_;
  std::string dir_;
};

}  // namespace periscans::testing
