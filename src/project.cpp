// The driver: loads Data.txt into the series store, echoes and lists the
// observations, and runs the menu loop until the user stops.
#include <ctype.h>
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <iostream>
#include <limits>

#include "timeseries.h"

static const char datafile[] = "Data.txt";

// Stops the load with a message naming the data file; the run's status is 1.
static int failure(const char* problem, FILE* f) {
  std::cout.flush();
  std::cerr << "timeseries: " << datafile << ": " << problem << std::endl;
  if (f)
    fclose(f);
  return 1;
}

// Skips white space in the data file.
static void skipblanks(FILE* f) {
  int c;
  do
    c = getc(f);
  while (c != EOF && isspace(c));
  if (c != EOF)
    ungetc(c, f);
}

// Reads an integer as "%d" does (blanks skipped, an optional sign, digits),
// but saturates instead of overflowing so that any header is range-checked.
static bool readinteger(FILE* f, long long& v) {
  const long long limit = 1000000000000LL;
  skipblanks(f);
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
  return true;
}

// The header: period, count and years, then the start time. Returns what is
// wrong with it, or nullptr.
static const char* readheader(FILE* f, int& period, int& count, int& years, float& start) {
  long long p, n, y;
  if (!readinteger(f, p) || !readinteger(f, n) || !readinteger(f, y) ||
      fscanf(f, "%f", &start) != 1)
    return ferror(f) ? strerror(errno) : "the header is not three integers and a start time";
  if (p < 1 || p > capacity)
    return "the period must be from 1 to 100";
  if (n < 0 || n > capacity)
    return "the count of observations must be from 0 to 100";
  if (y < std::numeric_limits<int>::min() || y > std::numeric_limits<int>::max())
    return "the number of years is out of range";
  period = (int)p;
  count = (int)n;
  years = (int)y;
  return nullptr;
}

// Reads the observations, echoing the logarithm of each as it arrives.
// Returns the number of the first one that cannot be read, or 0; at is then
// where it starts in the file, or -1 where the file cannot tell.
static int readvalues(FILE* f, float values[], float seasonalavg[], int count, long& at) {
  for (int i = 0; i < count; i++) {
    skipblanks(f);
    at = ftell(f);
    if (fscanf(f, "%f", &values[i]) != 1)
      return i + 1;
    values[i] = nansign(values[i]);
    std::cout << logf(values[i]) << std::endl;
    seasonalavg[i] = 0;
  }
  return 0;
}

// The word that stands where observation bad should, so that the message
// points at the culprit; bytes outside printable ASCII show as \xNN.
static void badvalue(FILE* f, long at, int bad, int count, char problem[], size_t size) {
  if (at >= 0)
    fseek(f, at, SEEK_SET);
  char word[4 * 40 + 4] = "";
  size_t n = 0;
  int c;
  for (int taken = 0; (c = getc(f)) != EOF && !isspace(c); taken++) {
    if (taken == 40) {
      strcpy(word + n, "...");
      break;
    }
    const char* form = c > ' ' && c < 127 && c != '"' && c != '\\' ? "%c" : "\\x%02x";
    n += snprintf(word + n, sizeof word - n, form, c);
  }
  if (n == 0)
    snprintf(problem, size, "observation %d of %d is missing", bad, count);
  else
    snprintf(problem, size, "observation %d of %d is not a number: \"%s\"", bad, count, word);
}

void printr(const float values[], int count) {
  std::cout << "\nThe observations are" << std::endl;
  for (int i = 0; i < count; i++)
    std::cout << values[i] << "        " << std::endl;
}

// Choice 2, and the middle of choice 3.
static void seasonalpart(const float values[], float seasonalavg[], int count, int period,
                         int years) {
  if (period == 1)
    std::cout << "Seasonal component is not present in yearly data" << std::endl;
  else
    seasonal(values, seasonalavg, count, period, years);
}

// A menu answer that is not an integer is a wrong choice; the rest of its line
// is dropped so that the next prompt does not read it again. False at end of
// input.
static bool readchoice(int& choice) {
  if (endofinput())
    return false;
  if (!readint(choice)) {
    choice = 0;
    dropline();
  }
  return true;
}

static const char menu[] =
    "1-To compute trend values\n 2To compute seasonal indices \n3-to get time series analysis of "
    "the given data";

// The menu loop. A failed console (end of input) ends it as if the user had
// stopped.
static void dialogue(const float values[], const float times[], float trendvalues[],
                     float seasonalavg[], int count, int period, int years) {
  int choice;
  char answer;
  do {
    std::cout << menu << std::endl;
    if (!readchoice(choice))
      break;
    if (choice == 1) {
      trend(values, times, trendvalues, count);
    } else if (choice == 2) {
      seasonalpart(values, seasonalavg, count, period, years);
    } else if (choice == 3) {
      // The forecast question may meet the end of input, which ends the run.
      trend(values, times, trendvalues, count);
      if (std::cin) {
        seasonalpart(values, seasonalavg, count, period, years);
        error(values, trendvalues, seasonalavg, count, period);
      }
    } else {
      std::cout << "Wrong choice" << std::endl;
    }
    if (!std::cin)
      break;
    std::cout << "Do you wish to continue . Press 'y' for Yes or 'n' for No" << std::endl;
  } while (readchar(answer) && answer == 'y');
}

int session() {
  int period = 1, count = 0, years = 0;
  float times[capacity], values[capacity];
  float trendvalues[capacity] = {}, seasonalavg[capacity] = {};

  FILE* f = fopen(datafile, "r");
  if (!f)
    return failure(strerror(errno), nullptr);
  if (const char* problem = readheader(f, period, count, years, times[0]))
    return failure(problem, f);
  for (int i = 0; i < count; i++)
    times[i] = (float)((double)i / period + times[0]);
  long at = -1;
  if (int bad = readvalues(f, values, seasonalavg, count, at)) {
    if (ferror(f))
      return failure(strerror(errno), f);
    char problem[256];
    badvalue(f, at, bad, count, problem, sizeof problem);
    return failure(problem, f);
  }
  printr(values, count);
  dialogue(values, times, trendvalues, seasonalavg, count, period, years);
  fclose(f);
  return 0;
}

int main() {
  openconsole();
  return session();
}
