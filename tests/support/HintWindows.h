#pragma once
// The hint windows a user sees: the texts of those on view.

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <vector>

#include "Hints.h"

namespace testing_support {

// The texts of the hint windows on view, in the order of their texts, once the events of the
// moment have been handled.
inline std::vector<AnsiString> ShownHintTexts() {
  QTest::qWait(20);
  std::vector<AnsiString> texts;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* hint = dynamic_cast<THintWindow*>(window); hint && hint->isVisible()) texts.push_back(hint->Caption());
  std::sort(texts.begin(), texts.end());
  return texts;
}

}  // namespace testing_support
