// SPDX-License-Identifier: MIT
// The driver: loads Data.txt into the series store, echoes and lists the
// observations, and runs the menu loop until the user stops.
#include "timeseries.h"

void printr(const float values[], int count) {
  say("\nThe observations are");
  for (int i = 0; i < count; i++)
    say(values[i], "        ");
}

// Choice 2, and the middle of choice 3.
static void seasonalpart(const float values[], float seasonalavg[], int count, int period,
                         int years) {
  if (period == 1)
    say("Seasonal component is not present in yearly data");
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
    say(menu);
    if (!readchoice(choice))
      break;
    if (choice == 1) {
      trend(values, times, trendvalues, count);
    } else if (choice == 2) {
      seasonalpart(values, seasonalavg, count, period, years);
    } else if (choice == 3) {
      // The forecast question may meet the end of input, which ends the run.
      trend(values, times, trendvalues, count);
      if (!inputfailed()) {
        seasonalpart(values, seasonalavg, count, period, years);
        error(values, trendvalues, seasonalavg, count, period);
      }
    } else {
      say("Wrong choice");
    }
    if (inputfailed())
      break;
    say("Do you wish to continue . Press 'y' for Yes or 'n' for No");
  } while (readchar(answer) && answer == 'y');
}

int session() {
  int period = 1, count = 0, years = 0;
  float times[capacity], values[capacity];
  float trendvalues[capacity] = {}, seasonalavg[capacity] = {};

  if (!opendata())
    return 1;
  if (!load(period, count, years, times, values, seasonalavg)) {
    closefile();
    return 1;
  }
  printr(values, count);
  dialogue(values, times, trendvalues, seasonalavg, count, period, years);
  closefile();
  return 0;
}

int main() {
  openconsole();
  return session();
}
