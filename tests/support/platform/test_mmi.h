// The test platform's user interaction: it records what is shown, and the test plays the user.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tyko/platform_mmi.h"

namespace tyko::test {

struct Screen {
  enum Kind { kInfo, kConfirmation, kInput, kSingleChoice, kMultipleChoice };

  Kind kind;
  std::optional<std::string> text;
  uint32_t minDisplayTime;
  uint32_t maxDisplayTime;

  TYKO_MMI_InfoKind infoKind = {};

  int32_t defaultAnswer = 0;

  uint32_t inputType = 0;
  uint32_t echoType = 0;
  uint32_t maxLength = 0;
  std::optional<std::string> defaultText = {};

  std::vector<std::string> choices = {};
  uint32_t defaultSelection = 0;
};

struct Progress {
  uint32_t current;
  uint32_t total;

  bool operator==(const Progress&) const = default;
};

// Since the last reset.
std::vector<Screen> screens();
std::vector<Progress> progressReports();

// Runs inside every display call, where it may answer, and gives that call's result. Without one a screen succeeds.
void onScreen(std::function<TYKO_MMI_Result(const Screen&)> inHandler);

// The user's answers, from any thread: user().notifyConfirmationResult(true). It is the observer that the engine last
// registered, also after the engine has taken it back, as for an answer that was already on its way.
TYKO_MMI_Observer user();

bool isUserInteractionOn();

// Makes TYKO_MMI_PL_init fail.
void refuseUserInteraction();

}  // namespace tyko::test
