#include <gtest/gtest.h>

#include <QCoreApplication>
#include <clocale>

// Sockets need an event loop; numbers stay in the "C" locale.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
