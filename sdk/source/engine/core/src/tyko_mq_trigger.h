// Trigger records, and what the scheduler knows of each type.
#pragma once

#include <span>

#include "tyko/trigger.h"
#include "tyko_utl_owned.h"

// Smaller values run first. A trigger may run when its priority is at or under the threshold in force, so the last
// three and kPriorityAll are thresholds as well.
constexpr uint32_t kPriorityFirst = 0;
constexpr uint32_t kPrioritySuspend = 10;
constexpr uint32_t kPriorityCancel = 20;
constexpr uint32_t kPriorityCommBroken = 30;
constexpr uint32_t kPriorityDownloadConfirm = 35;
constexpr uint32_t kPriorityCommEvent = 40;
constexpr uint32_t kPriorityAnswer = 50;
constexpr uint32_t kPriorityLastSteering = 70;
constexpr uint32_t kPriorityBesideDmSession = 80;
constexpr uint32_t kPriorityRequest = 90;
constexpr uint32_t kPriorityServerRequest = 100;  // the last, and of no other type
constexpr uint32_t kPriorityAll = 999;

constexpr uint8_t sessionBit(TYKO_SessionType inType) { return static_cast<uint8_t>(1 << inType); }

struct TYKO_MQ_TriggerKind {
  uint16_t type;
  uint8_t priority;
  uint8_t waiters;  // the sessionBit of each session that a trigger of this type may be meant for
  const char* name;
};

std::span<const TYKO_MQ_TriggerKind> TYKO_MQ_triggerKinds();

// Null for an unknown type.
const TYKO_MQ_TriggerKind* TYKO_MQ_findTriggerKind(HUX_TRG_Type inType);

const char* TYKO_DbgTriggerTypeAsString(HUX_TRG_Type inType);

// A copy that holds its own message and texts; null when memory is short. An empty message becomes none.
TRG_Data* TYKO_MQ_cloneTrgData(const TRG_Data& inTrigger);
void TYKO_MQ_destroyTrgData(TRG_Data* inCopy);

namespace tyko {

using OwnedTrgData = OwnedBy<TRG_Data, TYKO_MQ_destroyTrgData>;

inline TRG_Data triggerOf(HUX_TRG_Type inType, const uint8_t* inMessage = nullptr, uint32_t inMessageLength = 0) {
  TRG_Data trigger{};
  trigger.type = inType;
  trigger.msg = inMessage;
  trigger.msgLen = inMessageLength;
  return trigger;
}

}  // namespace tyko
