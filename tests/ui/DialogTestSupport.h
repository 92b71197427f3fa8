#pragma once

#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

// The child widget of that name and type; a missing one fails the test.
template <class W>
W* Child(const QObject& parent, const char* name) {
  W* child = parent.findChild<W*>(QString::fromLatin1(name));
  if (!child) throw std::runtime_error(std::string("no child widget ") + name);
  return child;
}
