/*
 * Plays the engine's user interface without a display. Each query is turned into a Screen,
 * recorded, and then passed to the test's handler, whose result goes back to the engine. The
 * observer from the last initialisation is kept with the records in one guarded state, so that a
 * test can answer from inside the handler or later from another thread.
 */
#include "test_mmi.h"

#include "test_platform.h"

namespace tyko::test {
namespace {

struct Interaction {
  TYKO_MMI_Observer observer = {};
  bool isOn = false;
  bool isRefused = false;
  std::vector<Screen> screens;
  std::vector<Progress> progress;
  std::function<TYKO_MMI_Result(const Screen&)> handler;
};

Guarded<Interaction> gInteraction;

const OnPlatformReset kReset([] { *gInteraction.lock() = {}; });

// Keeps a missing text apart from an empty one, so tests can tell which of them the engine passed.
std::optional<std::string> copyOf(const char* inText) {
  if (inText == nullptr) return std::nullopt;
  return inText;
}

Screen screenOf(Screen::Kind inKind, const TYKO_MMI_ScreenContext* inScreen) {
  return {inKind, copyOf(inScreen->displayText), inScreen->minDisplayTime, inScreen->maxDisplayTime};
}

TYKO_MMI_Result show(const Screen& inScreen) {
  gInteraction.lock()->screens.push_back(inScreen);
  // Copied out so that the handler runs without the lock. It may call user() or screens(), which
  // take the same mutex and would otherwise block forever.
  const auto handler = gInteraction.lock()->handler;
  return handler ? handler(inScreen) : TYKO_MMI_OK;
}

}  // namespace

std::vector<Screen> screens() { return gInteraction.lock()->screens; }

std::vector<Progress> progressReports() { return gInteraction.lock()->progress; }

void onScreen(std::function<TYKO_MMI_Result(const Screen&)> inHandler) {
  gInteraction.lock()->handler = std::move(inHandler);
}

TYKO_MMI_Observer user() { return gInteraction.lock()->observer; }

bool isUserInteractionOn() { return gInteraction.lock()->isOn; }

void refuseUserInteraction() { gInteraction.lock()->isRefused = true; }

}  // namespace tyko::test

using namespace tyko::test;

bool TYKO_MMI_PL_init(const TYKO_MMI_Observer* inObserver) {
  const auto interaction = gInteraction.lock();
  // Stored even when the initialisation is refused.
  interaction->observer = *inObserver;
  interaction->isOn = !interaction->isRefused;
  return interaction->isOn;
}

// The observer stays, so user() can still deliver a late answer.
void TYKO_MMI_PL_term() { gInteraction.lock()->isOn = false; }

TYKO_MMI_Result TYKO_MMI_PL_infoMessage(const TYKO_MMI_ScreenContext* inScreen, TYKO_MMI_InfoKind inKind) {
  Screen screen = screenOf(Screen::kInfo, inScreen);
  screen.infoKind = inKind;
  return show(screen);
}

TYKO_MMI_Result TYKO_MMI_PL_confirmationQuery(const TYKO_MMI_ScreenContext* inScreen, int32_t inDefault) {
  Screen screen = screenOf(Screen::kConfirmation, inScreen);
  screen.defaultAnswer = inDefault;
  return show(screen);
}

TYKO_MMI_Result TYKO_MMI_PL_inputQuery(const TYKO_MMI_ScreenContext* inScreen, const TYKO_MMI_InputQueryInfo* inQuery) {
  Screen screen = screenOf(Screen::kInput, inScreen);
  screen.inputType = inQuery->inputType;
  screen.echoType = inQuery->echoType;
  screen.maxLength = inQuery->maxLength;
  screen.defaultText = copyOf(inQuery->defaultText);
  return show(screen);
}

TYKO_MMI_Result TYKO_MMI_PL_choiceListQuery(const TYKO_MMI_ScreenContext* inScreen, const TYKO_MMI_ChoiceList* inList) {
  Screen screen = screenOf(inList->isMultipleSelection ? Screen::kMultipleChoice : Screen::kSingleChoice, inScreen);
  // A null item becomes an empty text instead of being skipped, so positions still match the
  // engine's list and defaultSelection.
  for (uint32_t i = 0; i < inList->itemCount; ++i) screen.choices.push_back(copyOf(inList->items[i]).value_or(""));
  screen.defaultSelection = inList->defaultSelection;
  return show(screen);
}

void TYKO_MMI_PL_updateProgress(uint32_t inCurrent, uint32_t inTotal) {
  gInteraction.lock()->progress.push_back({inCurrent, inTotal});
}
