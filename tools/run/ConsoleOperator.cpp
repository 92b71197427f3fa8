/*
 * Prints status lines and messages around a progress bar, clearing it before each write, and keeps
 * what it printed.
 */
#include "ConsoleOperator.h"

#include <cstdio>

void ConsoleOperator::AppendStatus(const std::string& line) {
  statusLines_.push_back(line);
  progress_.Clear();
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void ConsoleOperator::ShowMessage(const std::string& text, Icon) {
  // Copies one to three are printed and kept, the third with the note; later ones only raise the
  // count.
  const int count = ++shown_[text];
  if (count > kRepeatsShown) return;
  messages_.push_back(text);
  progress_.Clear();
  // Earlier status lines go out before this text when both streams share a terminal.
  std::fflush(stdout);
  std::fputs(text.c_str(), stderr);
  std::fputs(count == kRepeatsShown ? " (repeated; further copies are not shown)\n" : "\n", stderr);
  std::fflush(stderr);
}

bool ConsoleOperator::Ask(const std::string& question, Answer) {
  ShowMessage(question + " No");
  return false;
}
