#include <gtest/gtest.h>

#include <QCoreApplication>

// QProcess wants an application object; the tests wait on their processes without a loop.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
