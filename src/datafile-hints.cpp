// SPDX-License-Identifier: MIT
// What a malformed item of Data.txt certainly is, as the end of its message:
// numbers as a spreadsheet exports them (joined by semicolons or commas,
// quoted, with decimal commas), thousands separators, a decimal comma, a
// title above the header, and the bytes that spreadsheets and old editors
// write where a blank or nothing belongs (no-break and thin spaces, a
// byte-order mark after the start, Ctrl-Z). A hint is given only where the
// item can be nothing else, since a wrong hint would have the person change
// good data.
#include <ctype.h>
#include <string.h>

#include <initializer_list>

#include "timeseries.h"

namespace {

// Writes the texts one after another to out, cut to its size.
void join(char out[], size_t size, std::initializer_list<const char*> texts) {
  size_t n = 0;
  for (const char* text : texts)
    for (; *text && n + 1 < size; text++)
      out[n++] = *text;
  out[n] = '\0';
}

void join(char out[], size_t size, const char* a, const char* b = "", const char* c = "") {
  join(out, size, {a, b, c});
}

// A whole decimal number: an optional sign, digits with at most one decimal
// point and at least one digit, an optional exponent.
bool isdecimal(const char* s) {
  const char* end = decimalend(s);
  return end > s && *end == '\0';
}

// A decimal comma: an optional sign, digits, one comma and digits. Returns
// the comma, or nullptr.
const char* decimalcomma(const char* s) {
  const char* whole = skipsign(s);
  const char* comma = skipdigits(whole);
  if (comma == whole || *comma != ',')
    return nullptr;
  const char* end = skipdigits(comma + 1);
  return end > comma + 1 && *end == '\0' ? comma : nullptr;
}

// A decimal comma that may as well be a thousands separator: three digits
// after it and at most three before (1,234), or three before it where the
// item before, on the same line, is one to three digits (1 234,5).
bool grouping(const char* item, const char* comma, const char* before, bool sameline) {
  const char* whole = skipsign(item);
  const char* end = skipdigits(comma + 1);
  const char* group = skipsign(before);
  bool split = sameline && *group && *skipdigits(group) == '\0' && skipdigits(group) - group <= 3;
  return (comma - whole <= 3 && end - comma == 4) || (comma - whole == 3 && split);
}

// Thousands separators: an optional sign, one to three digits, then groups
// of a comma and three digits, then the rest of a decimal number; where a
// decimal point follows (1,234.5) or the groups are more than one
// (1,234,567), the commas cannot be decimal commas. Writes the number
// without them to out.
bool thousands(const char* s, char out[], size_t size) {
  const char* first = skipsign(s);
  const char* p = skipdigits(first);
  if (p == first || p - first > 3)
    return false;
  int groups = 0;
  for (; *p == ',' && skipdigits(p + 1) - (p + 1) == 3; p += 4)
    groups++;
  if (groups == 0 || (groups == 1 && *p != '.') || *decimalend(p - 1) != '\0')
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
  char copy[longestitem + 2];
  join(copy, sizeof copy, s);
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
    if (!comma && !isdecimal(part))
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
    join(out, size, "; separate the numbers with blanks, not ", separators, mend);
  else
    join(out, size, "; remove the quotes", l.commas ? " and write a decimal point" : "");
}

// A title above the header: a word that starts with a letter ("Sales",
// "Q1"), but no number of another kind than the header's, or part of one:
// a real spelled as a word (nan, Inf) or an exponent without the digits
// before it (e5).
bool title(const char* s) {
  float v;
  const char* power = skipsign(s + 1);
  bool exponent = (*s == 'e' || *s == 'E') && *power && *skipdigits(power) == '\0';
  return isalpha((unsigned char)*s) && !exponent && !readnumber(s, v);
}

// Bytes that the reader does not take for white space, which spreadsheets
// and old editors write: as the message spells them, what they are, and,
// for a space, who writes it between thousands; then what to do where it
// stands elsewhere.
struct Mark {
  const char* bytes;
  const char* spelled;
  const char* name;
  const char* thousands;  // nullptr for a mark that is no space
  const char* mend;
};

const char* const blank = ", not a blank: write a blank in its place or remove it";
const char* const spreadsheets = "as spreadsheets write for thousands";

const Mark marks[] = {
    {"\xc2\xa0", "\\xc2\\xa0", "a no-break space", spreadsheets, blank},
    {"\xe2\x80\xaf", "\\xe2\\x80\\xaf", "a narrow no-break space", spreadsheets, blank},
    {"\xe2\x80\x89", "\\xe2\\x80\\x89", "a thin space", "as typeset numbers have for thousands",
     blank},
    {"\xa0", "\\xa0", "a no-break space in Latin-1", spreadsheets, blank},
    {"\xef\xbb\xbf", "\\xef\\xbb\\xbf", "a byte-order mark", nullptr,
     ", which belongs only at the start of a file: remove it"},
    {"\x1a", "\\x1a", "the end-of-file mark of DOS editors", nullptr, ": remove it"},
};

// The mark that starts at s in the item that starts at start, or nullptr.
// A lone byte 0xa0 is a Latin-1 no-break space only after ASCII or at the
// start: after another byte it may be the end of a UTF-8 character.
const Mark* markat(const char* s, const char* start) {
  for (const Mark& m : marks) {
    size_t n = strlen(m.bytes);
    bool latin1 = n == 1 && (unsigned char)m.bytes[0] == 0xa0;
    if (strncmp(s, m.bytes, n) == 0 && (!latin1 || s == start || (unsigned char)s[-1] < 0x80))
      return &m;
  }
  return nullptr;
}

// The space that starts at s, or nullptr.
const Mark* spaceat(const char* s, const char* start) {
  const Mark* m = markat(s, start);
  return m && m->thousands ? m : nullptr;
}

const char* skipspaces(const char* s, const char* start) {
  while (const Mark* m = spaceat(s, start))
    s += strlen(m->bytes);
  return s;
}

// Appends [from, to) to out, which holds n bytes, cut to its size: its last
// byte, 0 as out was made, stays.
void append(char out[], size_t size, size_t& n, const char* from, const char* to) {
  for (; from < to && n + 1 < size; from++)
    out[n++] = *from;
}

// Spaces between thousands: an optional sign, one to three digits, then
// groups of a space and three digits, then, in a real, a decimal point or
// comma and digits; spaces before and after it all may stand for blanks.
// Writes the number without the spaces and with a decimal point to out,
// which holds only zeros, and returns the space of its first group; nullptr
// where s is no such number.
const Mark* spacedthousands(const char* s, bool real, char out[], size_t size) {
  const char* p = skipspaces(s, s);
  const char* whole = skipsign(p);
  const char* end = skipdigits(whole);
  if (end == whole || end - whole > 3)
    return nullptr;
  size_t n = 0;
  append(out, size, n, p, end);
  const Mark* separator = nullptr;
  for (const Mark* m; (m = spaceat(end, s)) != nullptr;) {
    const char* group = end + strlen(m->bytes);
    if (skipdigits(group) - group != 3)
      break;
    separator = separator ? separator : m;
    append(out, size, n, group, group + 3);
    end = group + 3;
  }
  const char* fraction = end + 1;
  if (real && (*end == '.' || *end == ',') && skipdigits(fraction) > fraction) {
    const char point[] = ".";
    append(out, size, n, point, point + 1);
    end = skipdigits(fraction);
    append(out, size, n, fraction, end);
  }
  return *skipspaces(end, s) == '\0' ? separator : nullptr;
}

// The hint for the first mark in the item, where it has one: a space
// between thousands shown by the number without it, any other space as no
// blank, a byte-order mark or a Ctrl-Z as a byte to remove.
bool markhint(const char* item, bool real, char out[], size_t size) {
  const Mark* m = nullptr;
  for (const char* s = item; *s && !m; s++)
    m = markat(s, item);
  if (!m)
    return false;
  char number[longestitem + 2] = {};
  const Mark* separator =
      m->thousands ? spacedthousands(item, real, number, sizeof number) : nullptr;
  if (separator)
    join(out, size,
         {"; ", separator->spelled, " is ", separator->name, ", ", separator->thousands, ": write ",
          number});
  else
    join(out, size, {"; ", m->spelled, " is ", m->name, m->mend});
  return true;
}

}  // namespace

void itemhint(int k, const char item[], const char before[], bool sameline, char out[],
              size_t size) {
  out[0] = '\0';
  List l;
  char plain[longestitem + 2];
  if (markhint(item, k >= 3, out, size))
    return;
  if (list(item, ';', l))
    return listhint(l, "semicolons", out, size);
  if (k < 3) {
    if (list(item, ',', l))
      listhint(l, "commas", out, size);
    else if (k == 0 && title(item))
      join(out, size, "; the file must start with the header, not a title");
  } else if (thousands(item, plain, sizeof plain)) {
    join(out, size, "; write ", plain, " without thousands separators");
  } else if (const char* comma = decimalcomma(item)) {
    if (grouping(item, comma, before, sameline))
      return;
    join(plain, sizeof plain, item);
    plain[comma - item] = '.';
    join(out, size, "; write ", plain, " with a decimal point");
  }
}
