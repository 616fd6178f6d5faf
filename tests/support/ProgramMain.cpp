// main of the window test programs that run under the program's own application object, which
// chooses the windows' fonts as the program does: offscreen, unless QT_QPA_PLATFORM names another.
#include <gtest/gtest.h>

#include "Application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
