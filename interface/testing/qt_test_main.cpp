// The main of the Qt test programs: one QApplication on the offscreen platform for every test, so
// widgets can be built and painted without a display.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  char platformFlag[] = "-platform";
  char platformName[] = "offscreen";
  char* qtArgv[] = {argv[0], platformFlag, platformName, nullptr};
  int qtArgc = 3;
  QApplication app(qtArgc, qtArgv);
  return RUN_ALL_TESTS();
}
