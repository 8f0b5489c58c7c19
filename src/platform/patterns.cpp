/*
 * Splits a path pattern at its last slash and puts a name in place of a "*" after it.
 */
#include "platform/fs.h"

namespace periscans {

std::string PatternDirectory(std::string_view pattern) {
  const auto slash = pattern.rfind('/');
  if (slash == std::string_view::npos) {
    return std::string(pattern);
  }
  if (slash == 0) {
    return "/";
  }
  return std::string(pattern.substr(0, slash));
}

std::string PatternWith(std::string_view pattern, std::string_view name) {
  const auto slash = pattern.rfind('/');
  const auto star = pattern.find('*', slash == std::string_view::npos ? 0 : slash);
  if (star == std::string_view::npos) {
    return std::string(pattern);
  }
  std::string out(pattern.substr(0, star));
  out.append(name);
  out.append(pattern.substr(star + 1));
  return out;
}

}  // namespace periscans
