#include <gtest/gtest.h>

#include <QCoreApplication>
#include <clocale>

// Sockets, processes and the engine need an application object and its event loop; numbers
// stay in the "C" locale, as in the programs.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
