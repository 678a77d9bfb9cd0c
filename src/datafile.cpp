// SPDX-License-Identifier: MIT
// Data.txt: the header and the observations, read in one pass. An item is
// the run of characters up to the next white space or the end of the file,
// and it must be one whole number: the header's first three fields are
// integers, its start time and every observation reals. The reader counts
// lines as it goes (CR LF, LF and CR alone each end one), so that a message
// says where (Data.txt:LINE:, as compilers write it), what was expected
// there and what was found, alike for a file and a pipe, and so that the
// person can find the culprit and mend it. The messages are built by the
// console's own line writer, piece by piece.
#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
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
constexpr int longest = longestitem;

// Writes "timeseries: Data.txt:LINE: " and the pieces to standard error,
// without the line where the file cannot tell it; what the run wrote
// before stays.
template <typename... Pieces>
bool report(long long line, Pieces... pieces) {
  if (line > 0)
    sayerror("timeseries: ", datafile, ":", line, ": ", pieces...);
  else
    sayerror("timeseries: ", datafile, ": ", pieces...);
  return false;
}

// The file as the reader takes it: through a buffer of its own, so that the
// first line can be looked at before it is read (for its encoding), with
// the line of every byte. Lines are counted in 64 bits: a pipe can bring
// more line ends than an int counts. A failed read is kept for its message,
// and the end of the file is final, as for a terminal's Ctrl-D.
struct Source {
  unsigned char buffer[4096];
  size_t size = 0, at = 0;
  long long line = 1;      // the line of the next byte
  long long lastline = 1;  // the line of the last byte read: where the file ends
  bool cr = false;         // the last byte was a CR, which ended its line already
  bool ended = false;      // the file has ended
  int err = 0;             // errno of a failed read, or 0
};

// Reads what the file has now after the buffer's first n bytes; false at
// its end or on a failure.
bool more(Source& in, size_t n) {
  long k = in.ended || in.err ? 0 : readfile((char*)in.buffer + n, sizeof in.buffer - n);
  if (k < 0)
    in.err = errno ? errno : EIO;
  in.ended = k == 0;
  in.size = n + (k > 0 ? (size_t)k : 0);
  return k > 0;
}

bool fill(Source& in) {
  in.at = 0;
  return more(in, 0);
}

bool lineend(int c) { return c == '\r' || c == '\n'; }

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
  if (lineend(c))
    in.line++;
  return c;
}

// An item: its text, the line where it starts, and whether the file ended
// before it. A size above `longest` marks an item too long, of which only
// that much was read.
struct Item {
  char text[longest + 2];
  int size;
  long long line;
  bool ended;
};

// White space, as the C library's isspace has it in the C locale.
bool blank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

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

// An integer: an optional sign and digits, nothing else.
bool isinteger(const char* s) {
  const char* d = skipsign(s);
  return *d && *skipdigits(d) == '\0';
}

// Its value, saturated far beyond any range the header allows, so that
// every integer is range-checked.
long long integer(const char* s) {
  const long long limit = 1000000000000LL;
  long long v = 0;
  for (const char* d = skipsign(s); *d; d++)
    v = v < limit ? v * 10 + (*d - '0') : limit;
  return *s == '-' ? -v : v;
}

// Whether s is word in any case.
bool spelled(const char* s, const char* word) {
  for (; *word; s++, word++)
    if (tolower((unsigned char)*s) != *word)
      return false;
  return *s == '\0';
}

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const char* skipdigits(const char* s) {
  while (digit(*s))
    s++;
  return s;
}

const char* skipsign(const char* s) { return s + (*s == '+' || *s == '-'); }

// An optional sign, digits with at most one decimal point and at least one
// digit, and an optional exponent, e or E, an optional sign and digits.
const char* decimalend(const char* s) {
  const char* whole = skipsign(s);
  const char* end = skipdigits(whole);
  bool any = end > whole;
  if (*end == '.') {
    const char* fraction = end + 1;
    end = skipdigits(fraction);
    any = any || end > fraction;
  }
  if (!any)
    return s;
  if (*end == 'e' || *end == 'E') {
    const char* power = skipsign(end + 1);
    const char* stop = skipdigits(power);
    if (stop == power)
      return s;
    end = stop;
  }
  return end;
}

bool readnumber(const char text[], float& v) {
  // Infinity and NaN as this program writes them (inf, -inf, nan, -nan),
  // and as other programs do (Inf, NaN, INF, Infinity), with their sign.
  const char* word = skipsign(text);
  float negative = *text == '-' ? -1.0f : 1.0f;
  if (spelled(word, "inf") || spelled(word, "infinity")) {
    v = copysignf(INFINITY, negative);
    return true;
  }
  if (spelled(word, "nan")) {
    v = copysignf(NAN, negative);
    return true;
  }
  const char* end = decimalend(text);
  if (end == text || *end != '\0' || end - text > longest)
    return false;
  // The value is the significant digits (from the first that is not 0)
  // times 10^exponent10, where a text of at most `longest` bytes has room
  // for them all. An exponent far beyond any float's is held where it still
  // gives 0 or infinity.
  char significant[longest];
  int count = 0, exponent10 = 0;
  bool fraction = false;
  const char* c = word;
  for (; digit(*c) || *c == '.'; c++) {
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
    for (const char* d = skipsign(c + 1); digit(*d); d++)
      power = power < 100000 ? power * 10 + (*d - '0') : power;
    exponent10 += c[1] == '-' ? -power : power;
  }
  v = copysignf(count > 0 ? nearestfloat(significant, count, exponent10) : 0.0f, negative);
  return true;
}

namespace {

// An item as a message quotes it: a quote and a backslash after a
// backslash, as in a C string, and bytes outside printable ASCII as \xNN,
// so that no control code reaches the terminal. An item too long to read
// shows its first `quoted` bytes, then "..."; one longer than `quoted`
// shows its first and last halves of that around "...", so that what is
// wrong at its end (the last digits of a number too large) shows too.
struct Quote {
  const Item& item;
};

char* escaped(char* out, unsigned char c) {
  const char hex[] = "0123456789abcdef";
  if (c == '"' || c == '\\') {
    *out++ = '\\';
    *out++ = (char)c;
  } else if (c >= ' ' && c < 127) {
    *out++ = (char)c;
  } else {
    *out++ = '\\';
    *out++ = 'x';
    *out++ = hex[c >> 4];
    *out++ = hex[c & 15];
  }
  return out;
}

}  // namespace

char* escaped(char* out, const char* text, size_t n) {
  for (size_t k = 0; k < n; k++)
    out = escaped(out, (unsigned char)text[k]);
  return out;
}

namespace {

void put(Stream s, const Quote& q) {
  char shown[4 * quoted + 4], *out = shown;
  const Item& item = q.item;
  bool halves = item.size > quoted && item.size <= longest;
  int head = halves ? quoted / 2 : item.size > quoted ? quoted : item.size;
  out = ::escaped(out, item.text, head);
  if (head < item.size) {
    memcpy(out, "...", 3);
    out += 3;
  }
  if (halves)
    out = ::escaped(out, item.text + item.size - head, head);
  *out = '\0';
  ::put(s, shown);
}

// What item k is: "the header's period", or "observation 3 of 12".
struct Name {
  int k, count;
};

void put(Stream s, const Name& n) {
  if (n.k < header) {
    ::put(s, "the header's ");
    ::put(s, fields[n.k]);
  } else {
    ::put(s, "observation ");
    ::put(s, n.k - header + 1);
    ::put(s, " of ");
    ::put(s, n.count);
  }
}

// Reads item k into item; false, with the message, where the file cannot be
// read, where it ends before the item, or where the item is too long.
bool take(Source& in, Item& item, int k, int count) {
  readitem(in, item);
  if (in.err)
    return report(0, strerror(in.err));
  if (!item.ended && item.size <= longest)
    return true;
  Name what = {k, count};
  if (item.ended && k < header)
    return report(in.lastline, "the file ends before ", what);
  if (item.ended && k == header)
    return report(in.lastline, what, " is missing: the file ends after the header");
  if (item.ended)
    return report(in.lastline, what, " is missing: the file ends after ", Name{k - 1, count});
  return report(item.line, what, " is longer than ", longest, " characters: \"", Quote{item}, "\"");
}

// Reports item k, which is not what its place asks for. A hint is given
// only for an item quoted whole, with no NUL byte in it; the item before it
// tells a decimal comma from the thousands of a number split by a blank.
bool refuse(int k, const Item& item, const Item& before, int count) {
  char hint[256] = "";
  if (item.size <= quoted && whole(item))
    itemhint(k, item.text, before.text, before.line == item.line, hint, sizeof hint);
  return report(item.line, Name{k, count}, " is not ", k < header - 1 ? "an integer" : "a number",
                ": \"", Quote{item}, "\"", hint);
}

// How many bytes of the first line the encoding is told from: up to its
// line end, or up to the white space that ends its fifth item, the first
// observation, whose logarithm is due then. They are read until the buffer
// holds them, is full, or the file ends, since a pipe may bring them in
// pieces and the encoding is told from the same bytes alike.
size_t firstline(Source& in) {
  size_t n = 0;
  int items = 0;
  for (;;) {
    for (; n < in.size; n++) {
      unsigned char c = in.buffer[n];
      bool itemend = blank(c) && n > 0 && !blank(in.buffer[n - 1]);
      if (lineend(c) || (itemend && ++items == header + 1))
        return n + 1;
    }
    if (in.size == sizeof in.buffer || !more(in, in.size))
      return in.size;
  }
}

// A UTF-8 byte-order mark is passed over; UTF-16 and UTF-32 text, told by
// its mark or by the NUL bytes of its first line, is refused.
bool encoding(Source& in) {
  size_t n = firstline(in);
  if (in.err)
    return report(0, strerror(in.err));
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
      return report(1, "the file is ", m.name, " text; save it as UTF-8 or plain text");
  if (memchr(in.buffer, '\0', n))
    return report(1,
                  "the first line holds NUL bytes, as UTF-16 and UTF-32 text does; save the "
                  "file as UTF-8 or plain text");
  if (n >= 3 && memcmp(in.buffer, "\xef\xbb\xbf", 3) == 0)
    in.at = 3;
  return true;
}

// The header: period, count and years, each range-checked as soon as it is
// read, then the start time, which goes to last; countline is the line of
// the count.
bool readheader(Source& in, int& period, int& count, int& years, float& start, Item& last,
                long long& countline) {
  static const long long low[] = {1, 0, INT_MIN}, high[] = {capacity, capacity, INT_MAX};
  int* integers[] = {&period, &count, &years};
  Item item;
  for (int k = 0; k < header - 1; k++) {
    if (!take(in, item, k, 0))
      return false;
    if (k == 1)
      countline = item.line;
    if (!whole(item) || !isinteger(item.text))
      return refuse(k, item, item, 0);
    long long v = integer(item.text);
    if (v < low[k] || v > high[k])
      return report(item.line, "the header's ", fields[k], ", ", Quote{item}, ", is not from ",
                    low[k], " to ", high[k]);
    *integers[k] = (int)v;
  }
  if (!take(in, last, header - 1, 0))
    return false;
  return (whole(last) && readnumber(last.text, start)) || refuse(header - 1, last, item, 0);
}

// Where the header's count and start and each observation stand.
struct Layout {
  long long countline = 0, startline = 0;
  long long lines[capacity];
};

// What follows the last observation of a regular file, as far as the look
// goes: the line of the first item after it (0 for none) and whether that
// is a number; how many items follow, on how many lines, and whether all
// are numbers; whether the file goes on past the look.
struct Rest {
  long long line = 0;
  bool number = false;
  int items = 0;
  long long lines = 0;
  bool numbers = true;
  bool more = false;
};

// The look past the last observation takes at most this many bytes, and
// no read once the file has no byte left: a file laid out as meant costs
// no read, and a file that goes on for ever is not read on.
constexpr long long lookbound = 4096;

// The next byte of the look, or EOF where the file has ended; left counts
// the bytes of the file not yet read.
int lookbyte(Source& in, long long& left) {
  if (in.at == in.size) {
    if (left <= 0 || !fill(in))
      return EOF;
    left -= (long long)in.size;
  }
  return next(in);
}

// Ends an item of the look, of which the first size bytes (up to one past
// `longest`) were kept: whether it is a number.
void tell(Rest& rest, Item& item, int size) {
  float v;
  item.size = size;
  item.text[size] = '\0';
  bool number = size <= longest && whole(item) && readnumber(item.text, v);
  rest.number = rest.items == 1 ? number : rest.number;
  rest.numbers = rest.numbers && number;
}

// Looks past the last observation where the file is a regular one: a pipe
// or a terminal could keep the look waiting for ever. A read that fails
// ends the look, which was no part of the load: the run goes on.
Rest look(Source& in) {
  Rest rest;
  long long left = fileleft();
  if (left < 0)
    return rest;
  Item item;
  int size = 0;         // the bytes of the item kept
  bool within = false;  // within an item
  for (long long taken = 0;; taken++) {
    int c = lookbyte(in, left);
    rest.more = c != EOF && taken == lookbound;
    if (c == EOF || rest.more)
      break;
    if (blank(c)) {
      if (within)
        tell(rest, item, size);
      within = false;
      continue;
    }
    if (!within) {  // an item starts
      if (rest.items == 0)
        rest.line = in.lastline;
      if (rest.items == 0 || in.lastline != item.line)
        rest.lines++;
      rest.items++;
      item.line = in.lastline;
      size = 0;
      within = true;
    }
    if (size <= longest)
      item.text[size++] = (char)c;
  }
  if (within)
    tell(rest, item, size);
  return rest;
}

// Writes "timeseries: Data.txt:LINE: warning: " and the pieces to standard
// error; standard output and the status stay as they are.
template <typename... Pieces>
void warning(long long line, Pieces... pieces) {
  sayerror("timeseries: ", datafile, ":", line, ": warning: ", pieces...);
}

// The last observation the header counts, or the header where it counts
// none.
struct Last {
  int count;
};

void put(Stream s, const Last& l) {
  if (l.count == 0) {
    ::put(s, "the header, whose count is 0");
    return;
  }
  put(s, Name{header + l.count - 1, l.count});
  ::put(s, ", the last that the header counts");
}

// One warning at most, where the file shows that it was meant otherwise
// than it is read, the first that holds of: a column of years (which also
// leaves numbers after the count), a header whose count and years look
// swapped (judged by the numbers after the count, and by nothing after
// them), numbers after the count.
void warn(Source& in, const Layout& at, int period, int count, int years, float start,
          const float values[]) {
  if (yearcolumn(values, at.lines, count, at.startline, start, period)) {
    // Whole numbers that a float holds exactly, the years of the lines read.
    int first = (int)floorf(start), last = (int)values[count - 2];
    const char* read = ", that is read as an observation too; write the values alone";
    if (first == last)
      warning(at.lines[0], "each line starts with a year, ", first, read);
    else
      warning(at.lines[0], "each line starts with a year, ", first, " to ", last, read);
    return;
  }
  Rest rest = look(in);
  if (!rest.number)
    return;
  if (!rest.more && rest.numbers && swapped(period, count, years, rest.items))
    warning(at.countline, "the header's count, ", count, ", and years, ", years,
            ", look swapped: ", years, " numbers follow the header, ", count, " years at ", period,
            " a year; only the first ", count, " are read");
  else
    warning(rest.line, "numbers follow ", Last{count}, ", on ", rest.more ? "at least " : "",
            rest.lines, rest.lines == 1 ? " line" : " lines", "; they are not read");
}

}  // namespace

bool load(int& period, int& count, int& years, float times[], float values[], float seasonalavg[]) {
  Source in;
  Item before, item;  // the item before and the one read
  Layout at = {};
  if (!encoding(in) || !readheader(in, period, count, years, times[0], item, at.countline))
    return false;
  at.startline = item.line;
  for (int i = 0; i < count; i++)
    times[i] = (float)((double)i / period + times[0]);
  for (int i = 0; i < count; i++) {
    before = item;
    if (!take(in, item, header + i, count))
      return false;
    if (!whole(item) || !readnumber(item.text, values[i]))
      return refuse(header + i, item, before, count);
    at.lines[i] = item.line;
    values[i] = nansign(values[i]);
    say(logf(values[i]));
    seasonalavg[i] = 0;
  }
  warn(in, at, period, count, years, times[0], values);
  return true;
}

// As its bytes, so that the reader sees every byte as the file holds it, CR
// LF included, on every platform.
bool opendata() {
  if (openfile(datafile))
    return true;
  int err = errno;
  report(0, strerror(err));
  if (err == ENOENT)
    nodatafile();
  return false;
}
