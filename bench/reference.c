/* SPDX-License-Identifier: MIT */
/* The yardstick for the program's output cost: a plain C program that writes
 * the bytes of a transcript with printf, numbers through "%g", and a flush
 * after every line.
 *
 *     reference TRANSCRIPT
 *
 * It reads the transcript first and turns each line into one printf format
 * and its numbers (a number is kept where "%g" gives back its characters
 * exactly); emit() then writes the lines again, one printf and one fflush a
 * line. Counting emit() alone, with callgrind's
 * --toggle-collect=emit, gives the cost of writing the transcript with
 * nothing computed, no file read and no answer parsed. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { LINES = 4000, NUMBERS = 8, FORMAT = 256 };

/* Each line as one printf: its format, with the numbers as "%g", and the
 * numbers. */
static struct {
  char format[FORMAT];
  double value[NUMBERS];
} line[LINES];
static int lines;

static void toolong(void) {
  fprintf(stderr, "reference: transcript too long\n");
  exit(1);
}

/* Turns one line of text (without its newline) into a format and numbers. */
static void split(const char* text) {
  if (lines == LINES)
    toolong();
  char* f = line[lines].format;
  char* end = f + FORMAT - 4;
  int numbers = 0;
  while (*text) {
    char* after;
    float v = strtof(text, &after);
    char back[64];
    int n = (int)(after - text);
    snprintf(back, sizeof back, "%g", v);
    if (f + 3 > end)
      toolong();
    if (numbers < NUMBERS && after != text && (int)strlen(back) == n &&
        strncmp(back, text, n) == 0) {
      line[lines].value[numbers++] = v;
      strcpy(f, "%g");
      f += 2;
      text = after;
    } else {
      if (*text == '%')
        *f++ = '%';
      *f++ = *text++;
    }
  }
  strcpy(f, "\n");
  lines++;
}

void emit(void) {
  for (int i = 0; i < lines; i++) {
    const double* v = line[i].value;
    printf(line[i].format, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    fflush(stdout);
  }
}

int main(int argc, char** argv) {
  FILE* f = argc == 2 ? fopen(argv[1], "r") : 0;
  if (!f) {
    fprintf(stderr, "usage: reference TRANSCRIPT\n");
    return 1;
  }
  char text[4096];
  while (fgets(text, sizeof text, f)) {
    text[strcspn(text, "\n")] = 0;
    split(text);
  }
  fclose(f);
  emit();
  return 0;
}
