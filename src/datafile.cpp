// SPDX-License-Identifier: MIT
// Data.txt: the header and the observations, read one number after another
// as "%d %d %d %f" and "%f" read them, with white space skipped before each.
// When a read fails, the message says where (Data.txt:LINE:, as compilers
// write it), what was expected there and what was found, so that the person
// can find the culprit and mend it.
#include <ctype.h>
#include <errno.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <limits>

#include "timeseries.h"

namespace {

const char datafile[] = "Data.txt";

// Where an item of the file (a header field or an observation) starts, past
// the white space before it, and where its read stopped; -1 where the file
// cannot tell (a pipe). ended: the file ended before the item.
struct Span {
  long begin = -1, end = -1;
  bool ended = false;
};

// The header's fields, by the names the README gives them; the first three
// are integers. Item k of the file is field k, or observation k - 3.
const char* const fields[] = {"period", "count", "years", "start"};
constexpr int header = 4;

// The longest text a message quotes, in bytes of the file.
constexpr int quoted = 40;

// Writes "timeseries: Data.txt:LINE: ..." to standard error, without the
// line where the file cannot tell it; what the run wrote before stays.
bool report(int line, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (line > 0)
    sayerror("timeseries: ", datafile, ":", line, ": ", text);
  else
    sayerror("timeseries: ", datafile, ": ", text);
  return false;
}

// The number of the line that holds byte `at` of the file; 0 where it cannot
// tell.
int lineat(FILE* f, long at) {
  if (at < 0 || fseek(f, 0, SEEK_SET) != 0)
    return 0;
  int line = 1;
  for (long i = 0; i < at; i++) {
    int c = getc(f);
    if (c == EOF)
      break;
    line += c == '\n';
  }
  return line;
}

// The line where the file ends: the line of its last byte.
int lastline(FILE* f) {
  if (fseek(f, 0, SEEK_END) != 0)
    return 0;
  long size = ftell(f);
  return lineat(f, size > 0 ? size - 1 : 0);
}

void skipblanks(FILE* f) {
  int c;
  do
    c = getc(f);
  while (c != EOF && isspace(c));
  if (c != EOF)
    ungetc(c, f);
}

// Skips the white space before an item and marks where it starts; returns
// its first character, which stays to be read, or EOF.
int startitem(FILE* f, Span& span) {
  skipblanks(f);
  span.begin = ftell(f);
  int c = getc(f);
  span.ended = c == EOF;
  if (c != EOF)
    ungetc(c, f);
  return c;
}

// Reads an integer as "%d" does (blanks skipped, an optional sign, digits),
// but saturates instead of overflowing so that any header is range-checked.
bool readinteger(FILE* f, long long& v, Span& span) {
  const long long limit = 1000000000000LL;
  startitem(f, span);
  int c = getc(f);
  bool negative = c == '-';
  if (c == '+' || c == '-')
    c = getc(f);
  if (c == EOF || !isdigit(c)) {
    if (c != EOF)
      ungetc(c, f);
    return false;
  }
  for (v = 0; c != EOF && isdigit(c); c = getc(f))
    v = v < limit ? v * 10 + (c - '0') : limit;
  if (c != EOF)
    ungetc(c, f);
  if (negative)
    v = -v;
  span.end = ftell(f);
  return true;
}

// Reads a real as "%f" does. A NaN takes the sign written before it, which
// some C libraries (musl) drop where glibc keeps it.
bool readreal(FILE* f, float& v, Span& span) {
  int first = startitem(f, span);
  if (fscanf(f, "%f", &v) != 1)
    return false;
  if (isnan(v))
    v = copysignf(v, first == '-' ? -1.0f : 1.0f);
  span.end = ftell(f);
  return true;
}

// The text of the file from `at` up to the next white space (or to `to`),
// raw and as a message shows it: at most `quoted` bytes, then "..."; bytes
// outside printable ASCII, quotes and backslashes as \xNN, so that no control
// code reaches the terminal. Returns whether the text was shortened.
bool quote(FILE* f, long at, long to, char raw[], char shown[], size_t size) {
  fseek(f, at, SEEK_SET);
  size_t n = 0;
  int taken = 0, c;
  bool shortened = false;
  for (; (to < 0 || at + taken < to) && (c = getc(f)) != EOF && !isspace(c); taken++) {
    if ((shortened = taken == quoted)) {
      snprintf(shown + n, size - n, "...");
      break;
    }
    raw[taken] = (char)c;
    const char* form = c > ' ' && c < 127 && c != '"' && c != '\\' ? "%c" : "\\x%02x";
    n += snprintf(shown + n, size - n, form, c);
  }
  raw[taken] = '\0';
  return shortened;
}

// A decimal comma: an optional sign, digits, one comma and digits. Returns
// the comma, or nullptr.
const char* decimalcomma(const char raw[]) {
  const char digits[] = "0123456789";
  const char* whole = raw + (*raw == '+' || *raw == '-');
  const char* comma = whole + strspn(whole, digits);
  if (comma == whole || *comma != ',')
    return nullptr;
  size_t part = strspn(comma + 1, digits);
  return part > 0 && comma[1 + part] == '\0' ? comma : nullptr;
}

// What a text that is not a number probably is: commas between the header's
// integers are separators, and a comma between the digits of a real is a
// decimal comma; a word where the period belongs is a title above the header.
// Only a text quoted whole can be read as a decimal comma.
void hint(const char raw[], bool shortened, int item, char out[], size_t size) {
  out[0] = '\0';
  if (item < header - 1) {
    if (strchr(raw, ','))
      snprintf(out, size, "; separate the numbers with blanks, not commas");
    else if (item == 0 && isalpha((unsigned char)raw[0]))
      snprintf(out, size, "; the file must start with the header, not a title");
  } else if (const char* comma = shortened ? nullptr : decimalcomma(raw)) {
    char decimal[quoted + 1];
    snprintf(decimal, sizeof decimal, "%s", raw);
    decimal[comma - raw] = '.';
    snprintf(out, size, "; write %s with a decimal point", decimal);
  }
}

// What item k is: "the header's period", or "observation 3 of 12".
void name(int item, int count, char out[], size_t size) {
  if (item < header)
    snprintf(out, size, "the header's %s", fields[item]);
  else
    snprintf(out, size, "observation %d of %d", item - header + 1, count);
}

// Reports item k, which could not be read: the file ended before it, or the
// text where it starts is not a number. Text glued to the item before it
// ("501,5", "4,20") is that item's: the message quotes it from there.
bool unread(FILE* f, int item, const Span& span, const Span& before, int count) {
  if (ferror(f))
    return report(0, "%s", strerror(errno));
  char what[64];
  if (span.ended) {
    int line = lastline(f);
    if (item < header)
      return report(line, "the file ends before the header's %s", fields[item]);
    char after[64];
    name(item - 1, count, after, sizeof after);
    name(item, count, what, sizeof what);
    return report(line, "%s is missing: the file ends after %s", what,
                  item == header ? "the header" : after);
  }
  long at = span.begin;
  if (item > 0 && at >= 0 && at == before.end) {
    item--;
    at = before.begin;
  }
  char raw[quoted + 1], shown[4 * quoted + 4] = "", more[96];
  bool shortened = quote(f, at, -1, raw, shown, sizeof shown);
  hint(raw, shortened, item, more, sizeof more);
  name(item, count, what, sizeof what);
  return report(lineat(f, at), "%s is not %s: \"%s\"%s", what,
                item < header - 1 ? "an integer" : "a number", shown, more);
}

// Header field k, of value v, must lie within [low, high]; the message
// quotes the digits as the file has them.
bool inrange(FILE* f, int item, long long v, const Span& span, long long low, long long high) {
  if (v >= low && v <= high)
    return true;
  char raw[quoted + 1], shown[4 * quoted + 4] = "";
  quote(f, span.begin, span.end, raw, shown, sizeof shown);
  return report(lineat(f, span.begin), "the header's %s, %s, is not from %lld to %lld",
                fields[item], shown, low, high);
}

// A UTF-8 byte-order mark is passed over; UTF-16 and UTF-32 text, told by
// its mark or by the NUL bytes of its first line, is refused. A file that
// cannot seek (a pipe) is read as it comes.
bool encoding(FILE* f) {
  if (ftell(f) != 0)
    return true;
  unsigned char first[4096];
  size_t n = 0;
  int c;
  while (n < sizeof first && (c = getc(f)) != EOF && (first[n++] = (unsigned char)c) != '\n') {
  }
  if (ferror(f))
    return report(0, "%s", strerror(errno));
  static const struct {
    const char* mark;
    size_t size;
    const char* name;
  } marks[] = {{"\x00\x00\xfe\xff", 4, "UTF-32BE"},
               {"\xff\xfe\x00\x00", 4, "UTF-32LE"},
               {"\xfe\xff", 2, "UTF-16BE"},
               {"\xff\xfe", 2, "UTF-16LE"}};
  for (const auto& m : marks)
    if (n >= m.size && memcmp(first, m.mark, m.size) == 0)
      return report(1, "the file is %s text; save it as UTF-8 or plain text", m.name);
  if (memchr(first, '\0', n))
    return report(1,
                  "the first line holds NUL bytes, as UTF-16 and UTF-32 text does; save the "
                  "file as UTF-8 or plain text");
  bool bom = n >= 3 && memcmp(first, "\xef\xbb\xbf", 3) == 0;
  return fseek(f, bom ? 3 : 0, SEEK_SET) == 0 || report(0, "%s", strerror(errno));
}

// The header: period, count and years, then the start time, whose span goes
// to last.
bool readheader(FILE* f, int& period, int& count, int& years, float& start, Span& last) {
  Span span[header], none;
  long long v[header - 1];
  for (int k = 0; k < header - 1; k++)
    if (!readinteger(f, v[k], span[k]))
      return unread(f, k, span[k], k ? span[k - 1] : none, 0);
  if (!readreal(f, start, span[3]))
    return unread(f, 3, span[3], span[2], 0);
  if (!inrange(f, 0, v[0], span[0], 1, capacity) || !inrange(f, 1, v[1], span[1], 0, capacity) ||
      !inrange(f, 2, v[2], span[2], std::numeric_limits<int>::min(),
               std::numeric_limits<int>::max()))
    return false;
  period = (int)v[0];
  count = (int)v[1];
  years = (int)v[2];
  last = span[3];
  return true;
}

}  // namespace

bool load(FILE* f, int& period, int& count, int& years, float times[], float values[],
          float seasonalavg[]) {
  Span before, span;  // the item before and the one read
  if (!encoding(f) || !readheader(f, period, count, years, times[0], span))
    return false;
  for (int i = 0; i < count; i++)
    times[i] = (float)((double)i / period + times[0]);
  for (int i = 0; i < count; i++) {
    before = span;
    if (!readreal(f, values[i], span))
      return unread(f, header + i, span, before, count);
    values[i] = nansign(values[i]);
    say(logf(values[i]));
    seasonalavg[i] = 0;
  }
  // The last number must end at white space or at the end of the file, or
  // "501,5" would be read as 501 in silence.
  int c = getc(f);
  if (c == EOF && ferror(f))
    return report(0, "%s", strerror(errno));
  if (c != EOF && !isspace(c)) {
    ungetc(c, f);  // where the file cannot seek, the quote starts there
    return unread(f, header + count - 1, span, Span(), count);
  }
  return true;
}

// In binary, so that where text mode would turn CR LF into LF (Windows),
// offsets into the file stay true; CR is white space to the reads anyway.
FILE* opendata() {
  FILE* f = fopen(datafile, "rb");
  if (!f)
    report(0, "%s", strerror(errno));
  return f;
}
