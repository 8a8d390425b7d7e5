/* The command line as the two runtime-free programs read it: no C runtime
 * splits it for them. */
#pragma once

/* Skips one token (quoted or not) and the blanks after it. */
static const char* SkipToken(const char* p) {
  if (*p == '"') {
    for (++p; *p && *p != '"'; ++p) {
    }
    if (*p) ++p;
  } else {
    for (; *p && *p != ' ' && *p != '\t'; ++p) {
    }
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}
