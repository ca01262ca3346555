/*
 * Character helpers on buffers with explicit lengths; trimming and packing treat NUL like a blank,
 * and no terminator is written.
 */
#include "engine/strutil/strutil.h"

#include <cctype>

#include <cstring>

using kdx::Int;

extern "C" Int DMS_STRLEN(const char* s, const Int* len) {
  Int n = *len;
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return n;
}

extern "C" void UU_PCKCHR(Int* len, char* buf, const Int* n) {
  Int out = 0;
  // The write position never passes the read position, so packing works in place: "A B " becomes
  // "AB  " with length 2.
  for (Int k = 0; k < *n; ++k)
    if (buf[k] != ' ' && buf[k] != '\0') buf[out++] = buf[k];
  for (Int k = out; k < *n; ++k) buf[k] = ' ';
  *len = out;
}

extern "C" void IU_STR2R8(const char* buf, kdx::Word* words, const Int* nwords, const Int* buflen) {
  char* dst = reinterpret_cast<char*>(words);
  for (Int k = 0; k < *nwords * 8; ++k) dst[k] = k < *buflen ? buf[k] : ' ';
}

extern "C" void DMS_STRUPR(char* s, const kdx::Int* n) {
  for (kdx::Int k = 0; k < *n; ++k) s[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[k])));
}
