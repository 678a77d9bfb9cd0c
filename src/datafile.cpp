// SPDX-License-Identifier: MIT
// Data.txt: the header and the observations, read in one pass. An item is
// the run of characters up to the next white space or the end of the file,
// and it must be one whole number: the header's first three fields are
// integers, its start time and every observation reals. The reader counts
// lines as it goes (CR LF, LF and CR alone each end one), so that a message
// says where (Data.txt:LINE:, as compilers write it), what was expected
// there and what was found, alike for a file and a pipe, and so that the
// person can find the culprit and mend it.
#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "timeseries.h"

namespace {

const char datafile[] = "Data.txt";

// The header's fields, by the names the README gives them; the first three
// are integers. Item k of the file is field k, or observation k - 3.
const char* const fields[] = {"period", "count", "years", "start"};
constexpr int header = 4;

// The longest text a message quotes, in bytes of the file.
constexpr int quoted = 40;

// An item is at most this many bytes long: room for any number a person
// writes, and for the exact decimal, in scientific notation, of every float
// and of every midpoint between two of them. The rest of a longer item is
// never read, so that the reader's memory does not grow with the file.
constexpr int longest = 128;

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

// The file as the reader takes it: through a buffer of its own, so that the
// first line can be looked at before it is read (for its encoding), with
// the line of every byte. A failed read is kept for its message.
struct Source {
  unsigned char buffer[4096];
  size_t size, at;
  int line;      // the line of the next byte
  int lastline;  // the line of the last byte read: where the file ends
  bool cr;       // the last byte was a CR, which ended its line already
  int err;       // errno of a failed read, or 0
};

bool fill(Source& in) {
  in.at = 0;
  long k = readfile((char*)in.buffer, sizeof in.buffer);
  in.size = k > 0 ? (size_t)k : 0;
  if (k < 0)
    in.err = errno ? errno : EIO;
  return in.size > 0;
}

// The next byte, or EOF; a CR, a LF and a CR LF each end a line.
int next(Source& in) {
  if (in.at == in.size && !fill(in))
    return EOF;
  int c = in.buffer[in.at++];
  bool crlf = c == '\n' && in.cr;  // the LF of a CR LF, on the CR's line
  in.cr = c == '\r';
  if (crlf)
    return c;
  in.lastline = in.line;
  if (c == '\r' || c == '\n')
    in.line++;
  return c;
}

// An item: its text, the line where it starts, and whether the file ended
// before it. A size above `longest` marks an item too long, of which only
// that much was read.
struct Item {
  char text[longest + 2];
  int size, line;
  bool ended;
};

bool blank(int c) { return c != EOF && isspace(c); }

// Whether the item's text holds no NUL byte, which would end it early as a
// string: "5" and a NUL are no number.
bool whole(const Item& item) { return strlen(item.text) == (size_t)item.size; }

// Skips the white space before an item and reads it, up to the next white
// space or the end of the file, or up to one byte past `longest`.
void readitem(Source& in, Item& item) {
  int c;
  do
    c = next(in);
  while (blank(c));
  item.ended = c == EOF;
  item.line = in.lastline;
  item.size = 0;
  for (; c != EOF && !blank(c); c = item.size <= longest ? next(in) : EOF)
    item.text[item.size++] = (char)c;
  item.text[item.size] = '\0';
}

const char* digits(const char* s) {
  while (isdigit((unsigned char)*s))
    s++;
  return s;
}

const char* sign(const char* s) { return s + (*s == '+' || *s == '-'); }

// An integer: an optional sign and digits, nothing else.
bool isinteger(const char* s) {
  const char* d = sign(s);
  return *d && *digits(d) == '\0';
}

// Its value, saturated far beyond any range the header allows, so that
// every integer is range-checked.
long long integer(const char* s) {
  const long long limit = 1000000000000LL;
  long long v = 0;
  for (const char* d = sign(s); *d; d++)
    v = v < limit ? v * 10 + (*d - '0') : limit;
  return *s == '-' ? -v : v;
}

// Where a decimal number starting at s ends: an optional sign, digits with
// at most one decimal point and at least one digit, and an optional
// exponent, e or E, an optional sign and digits. Returns s itself where no
// whole number starts there.
const char* decimal(const char* s) {
  const char* whole = sign(s);
  const char* end = digits(whole);
  bool any = end > whole;
  if (*end == '.') {
    const char* fraction = end + 1;
    end = digits(fraction);
    any = any || end > fraction;
  }
  if (!any)
    return s;
  if (*end == 'e' || *end == 'E') {
    const char* power = sign(end + 1);
    const char* stop = digits(power);
    if (stop == power)
      return s;
    end = stop;
  }
  return end;
}

// Whether s is word in any case.
bool spelled(const char* s, const char* word) {
  for (; *word; s++, word++)
    if (tolower((unsigned char)*s) != *word)
      return false;
  return *s == '\0';
}

}  // namespace

bool readnumber(const char text[], float& v) {
  // Infinity and NaN as this program writes them (inf, -inf, nan, -nan),
  // and as other programs do (Inf, NaN, INF, Infinity), with their sign.
  const char* word = sign(text);
  float negative = *text == '-' ? -1.0f : 1.0f;
  if (spelled(word, "inf") || spelled(word, "infinity")) {
    v = copysignf(INFINITY, negative);
    return true;
  }
  if (spelled(word, "nan")) {
    v = copysignf(NAN, negative);
    return true;
  }
  if (*text == '\0' || *decimal(text) != '\0')
    return false;
  // The value is the significant digits (from the first that is not 0)
  // times 10^exponent10. An exponent far beyond any float's is held where it
  // still gives 0 or infinity.
  char significant[longest];
  int count = 0, exponent10 = 0;
  bool fraction = false;
  const char* c = sign(text);
  if (strlen(text) > longest)
    return false;
  for (; isdigit((unsigned char)*c) || *c == '.'; c++) {
    if (*c == '.') {
      fraction = true;
      continue;
    }
    if (count > 0 || *c != '0')
      significant[count++] = *c;
    exponent10 -= fraction;
  }
  if (*c == 'e' || *c == 'E') {
    int power = 0;
    for (const char* d = sign(c + 1); isdigit((unsigned char)*d); d++)
      power = power < 100000 ? power * 10 + (*d - '0') : power;
    exponent10 += c[1] == '-' ? -power : power;
  }
  v = copysignf(count > 0 ? nearestfloat(significant, count, exponent10) : 0.0f, negative);
  return true;
}

namespace {

// The text of an item as a message shows it: at most `quoted` bytes, then
// "..."; a quote and a backslash after a backslash, as in a C string, and
// bytes outside printable ASCII as \xNN, so that no control code reaches
// the terminal.
void show(const Item& item, char shown[], size_t size) {
  size_t n = 0;
  for (int k = 0; k < item.size && k < quoted; k++) {
    int c = (unsigned char)item.text[k];
    const char* form = c == '"' || c == '\\' ? "\\%c" : c > ' ' && c < 127 ? "%c" : "\\x%02x";
    n += snprintf(shown + n, size - n, form, c);
  }
  if (item.size > quoted)
    snprintf(shown + n, size - n, "...");
}

// A decimal comma: an optional sign, digits, one comma and digits. Returns
// the comma, or nullptr.
const char* decimalcomma(const char* s) {
  const char* whole = sign(s);
  const char* comma = digits(whole);
  if (comma == whole || *comma != ',')
    return nullptr;
  const char* end = digits(comma + 1);
  return end > comma + 1 && *end == '\0' ? comma : nullptr;
}

// A decimal comma that may as well be a thousands separator: three digits
// after it and at most three before (1,234), or three before it where the
// item before, on the same line, is one to three digits (1 234,5).
bool grouping(const Item& item, const char* comma, const Item& before) {
  const char* whole = sign(item.text);
  const char* end = digits(comma + 1);
  bool group = before.line == item.line && isinteger(before.text) &&
               digits(sign(before.text)) - sign(before.text) <= 3;
  return (comma - whole <= 3 && end - comma == 4) || (comma - whole == 3 && group);
}

// Thousands separators: an optional sign, one to three digits, then groups
// of a comma and three digits, then the rest of a decimal number; where a
// decimal point follows (1,234.5) or the groups are more than one
// (1,234,567), the commas cannot be decimal commas. Writes the number
// without them to out.
bool thousands(const char* s, char out[], size_t size) {
  const char* first = sign(s);
  const char* p = digits(first);
  if (p == first || p - first > 3)
    return false;
  int groups = 0;
  for (; *p == ',' && digits(p + 1) - (p + 1) == 3; p += 4)
    groups++;
  if (groups == 0 || (groups == 1 && *p != '.') || *decimal(p - 1) != '\0')
    return false;
  size_t n = 0;
  for (const char* c = s; *c && n + 1 < size; c++)
    if (*c != ',')
      out[n++] = *c;
  out[n] = '\0';
  return true;
}

// Numbers as a spreadsheet exports them: joined by separator (4;8;2;2019),
// each perhaps in double quotes and, between semicolons, perhaps with a
// decimal comma. Counts the numbers and tells whether quotes and decimal
// commas were among them; false where s is not such a list.
struct List {
  int parts;
  bool quotes, commas;
};

bool list(const char* s, char separator, List& l) {
  char copy[longest + 2];
  snprintf(copy, sizeof copy, "%s", s);
  l = List{0, false, false};
  for (char* part = copy; part;) {
    char* end = strchr(part, separator);
    if (end)
      *end = '\0';
    size_t n = strlen(part);
    if (n >= 2 && part[0] == '"' && part[n - 1] == '"') {
      part[n - 1] = '\0';
      part++;
      l.quotes = true;
    }
    bool comma = separator == ';' && decimalcomma(part);
    if (!comma && (*part == '\0' || *decimal(part) != '\0'))
      return false;
    l.commas = l.commas || comma;
    l.parts++;
    part = end ? end + 1 : nullptr;
  }
  return l.parts > 1 || l.quotes;
}

// What to do about a list of numbers in one item.
void listhint(const List& l, const char* separators, char out[], size_t size) {
  const char* mend = l.quotes && l.commas
                         ? ", remove the quotes and write decimal points, not commas"
                     : l.quotes ? ", and remove the quotes"
                     : l.commas ? ", and write decimal points, not commas"
                                : "";
  if (l.parts > 1)
    snprintf(out, size, "; separate the numbers with blanks, not %s%s", separators, mend);
  else
    snprintf(out, size, "; remove the quotes%s", l.commas ? " and write a decimal point" : "");
}

// What an item that is not a number certainly is, if anything: numbers
// joined by semicolons or, between the header's integers, by commas; a word
// where the period belongs, a title above the header; in a real, thousands
// separators or a decimal comma that cannot be a thousands separator. Only a
// text quoted whole gets a hint.
void hint(int k, const Item& item, const Item& before, char out[], size_t size) {
  out[0] = '\0';
  List l;
  char plain[longest + 2] = "";
  if (item.size > quoted)
    return;
  if (list(item.text, ';', l))
    return listhint(l, "semicolons", out, size);
  if (k < header - 1) {
    if (list(item.text, ',', l))
      listhint(l, "commas", out, size);
    else if (k == 0 && isalpha((unsigned char)item.text[0]))
      snprintf(out, size, "; the file must start with the header, not a title");
  } else if (thousands(item.text, plain, sizeof plain)) {
    snprintf(out, size, "; write %s without thousands separators", plain);
  } else if (const char* comma = decimalcomma(item.text)) {
    if (grouping(item, comma, before))
      return;
    snprintf(plain, sizeof plain, "%s", item.text);
    plain[comma - item.text] = '.';
    snprintf(out, size, "; write %s with a decimal point", plain);
  }
}

// What item k is: "the header's period", or "observation 3 of 12".
void name(int k, int count, char out[], size_t size) {
  if (k < header)
    snprintf(out, size, "the header's %s", fields[k]);
  else
    snprintf(out, size, "observation %d of %d", k - header + 1, count);
}

// Reads item k into item; false, with the message, where the file cannot be
// read, where it ends before the item, or where the item is too long.
bool take(Source& in, Item& item, int k, int count) {
  readitem(in, item);
  if (in.err)
    return report(0, "%s", strerror(in.err));
  if (!item.ended && item.size <= longest)
    return true;
  // Named only for a message, since nearly every item reads well.
  char what[64], after[64];
  name(k, count, what, sizeof what);
  if (item.ended && k < header)
    return report(in.lastline, "the file ends before %s", what);
  if (item.ended) {
    name(k - 1, count, after, sizeof after);
    return report(in.lastline, "%s is missing: the file ends after %s", what,
                  k == header ? "the header" : after);
  }
  char shown[4 * quoted + 4];
  show(item, shown, sizeof shown);
  return report(item.line, "%s is longer than %d characters: \"%s\"", what, longest, shown);
}

// Reports item k, which is not what its place asks for; the item before it
// tells a decimal comma from the thousands of a number split by a blank.
bool refuse(int k, const Item& item, const Item& before, int count) {
  char what[64], shown[4 * quoted + 4], more[256];
  name(k, count, what, sizeof what);
  show(item, shown, sizeof shown);
  hint(k, item, before, more, sizeof more);
  return report(item.line, "%s is not %s: \"%s\"%s", what,
                k < header - 1 ? "an integer" : "a number", shown, more);
}

// A UTF-8 byte-order mark is passed over; UTF-16 and UTF-32 text, told by
// its mark or by the NUL bytes of its first line, is refused.
bool encoding(Source& in) {
  if (!fill(in))
    return !in.err || report(0, "%s", strerror(in.err));
  const void* end = memchr(in.buffer, '\n', in.size);
  size_t n = end ? (size_t)((const unsigned char*)end - in.buffer) + 1 : in.size;
  static const struct {
    const char* mark;
    size_t size;
    const char* name;
  } marks[] = {{"\x00\x00\xfe\xff", 4, "UTF-32BE"},
               {"\xff\xfe\x00\x00", 4, "UTF-32LE"},
               {"\xfe\xff", 2, "UTF-16BE"},
               {"\xff\xfe", 2, "UTF-16LE"}};
  for (const auto& m : marks)
    if (n >= m.size && memcmp(in.buffer, m.mark, m.size) == 0)
      return report(1, "the file is %s text; save it as UTF-8 or plain text", m.name);
  if (memchr(in.buffer, '\0', n))
    return report(1,
                  "the first line holds NUL bytes, as UTF-16 and UTF-32 text does; save the "
                  "file as UTF-8 or plain text");
  if (n >= 3 && memcmp(in.buffer, "\xef\xbb\xbf", 3) == 0)
    in.at = 3;
  return true;
}

// The header: period, count and years, each range-checked as soon as it is
// read, then the start time, which goes to last.
bool readheader(Source& in, int& period, int& count, int& years, float& start, Item& last) {
  static const long long low[] = {1, 0, INT_MIN}, high[] = {capacity, capacity, INT_MAX};
  int* integers[] = {&period, &count, &years};
  Item item;
  for (int k = 0; k < header - 1; k++) {
    if (!take(in, item, k, 0))
      return false;
    if (!whole(item) || !isinteger(item.text))
      return refuse(k, item, item, 0);
    long long v = integer(item.text);
    if (v < low[k] || v > high[k]) {
      char shown[4 * quoted + 4];
      show(item, shown, sizeof shown);
      return report(item.line, "the header's %s, %s, is not from %lld to %lld", fields[k], shown,
                    low[k], high[k]);
    }
    *integers[k] = (int)v;
  }
  if (!take(in, last, header - 1, 0))
    return false;
  return (whole(last) && readnumber(last.text, start)) || refuse(header - 1, last, item, 0);
}

}  // namespace

bool load(int& period, int& count, int& years, float times[], float values[], float seasonalavg[]) {
  Source in = {{}, 0, 0, 1, 1, false, 0};
  Item before, item;  // the item before and the one read
  if (!encoding(in) || !readheader(in, period, count, years, times[0], item))
    return false;
  for (int i = 0; i < count; i++)
    times[i] = (float)((double)i / period + times[0]);
  for (int i = 0; i < count; i++) {
    before = item;
    if (!take(in, item, header + i, count))
      return false;
    if (!whole(item) || !readnumber(item.text, values[i]))
      return refuse(header + i, item, before, count);
    values[i] = nansign(values[i]);
    say(logf(values[i]));
    seasonalavg[i] = 0;
  }
  return true;
}

// As its bytes, so that the reader sees every byte as the file holds it, CR
// LF included, on every platform.
bool opendata() { return openfile(datafile) || report(0, "%s", strerror(errno)); }
