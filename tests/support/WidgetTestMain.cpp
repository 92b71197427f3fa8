#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>

// Widget tests need an application object; numbers stay in the "C" locale. Without a platform
// chosen they run offscreen, so their cases can be listed and run where no display is.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
