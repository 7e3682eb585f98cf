// An engine of the test's own behind the scheduler.
#pragma once

#include <thread>

#include "engine_fixture.h"
#include "tyko/download.h"
#include "tyko/extension.h"
#include "tyko/log.h"

namespace tyko::test {

using Types = std::vector<HUX_TRG_Type>;
using Texts = std::vector<std::string>;

constexpr TYKO_SessionType kBootstrap = TYKO_SESSION_TYPE_BOOTSTRAP;
constexpr TYKO_SessionType kDm = TYKO_SESSION_TYPE_DM;
constexpr TYKO_SessionType kDownload = TYKO_SESSION_TYPE_DOWNLOAD;

inline const uint8_t* bytesOf(const std::string& inText) { return reinterpret_cast<const uint8_t*>(inText.data()); }

// The host thread: it answers wake-ups until the end of its scope, also when the engine is long gone.
class HostThread {
 public:
  explicit HostThread(WakeUp& inWakeUp)
      : wakeUp_(inWakeUp), thread_([this] {
          while (!isDone_) {
            wakeUp_.wait();
            TYKO_run();
          }
        }) {}

  ~HostThread() {
    isDone_ = true;
    wakeUp_.signal();
    thread_.join();
  }

 private:
  WakeUp& wakeUp_;
  std::atomic<bool> isDone_{false};
  std::thread thread_;
};

// Records the triggers, and starts no session unless the test says so.
class FakeEngineTest : public ::testing::Test {
 protected:
  FakeEngineTest() { self = this; }
  ~FakeEngineTest() override { engine.destroy(); }

  void start(WakeUp* inWakeUp = nullptr) {
    static constexpr TYKO_CORE_HUXVtable kFake = {
        [] { return TYKO_ERR_OK; },
        [](const TRG_Data* inTrigger) {
          self->types.push_back(inTrigger->type);
          if (self->onTrigger) self->onTrigger(*inTrigger);
          return TYKO_ERR_OK;
        },
        [] { ++self->termCount; },
    };
    ASSERT_EQ(engine.create(inWakeUp), TYKO_ERR_OK);
    TYKO_setExtension(&kFake);
    ASSERT_EQ(TYKO_start(), TYKO_ERR_OK);
  }

  // The types that reach the engine in one turn.
  Types run() {
    EXPECT_EQ(TYKO_run(), TYKO_ERR_OK);
    return std::exchange(types, {});
  }

  static void report(TYKO_SessionType inType, TYKO_SessionState inState, TYKO_Error inError = TYKO_ERR_OK) {
    TYKO_lockMutex();
    HUX_TRG_sessionStateChange(inType, inState, inError, 0);
    TYKO_releaseMutex();
  }

  static void begin(TYKO_SessionType inType) { report(inType, TYKO_SESSION_STATE_STARTED); }
  static void complete(TYKO_SessionType inType) { report(inType, TYKO_SESSION_STATE_COMPLETED); }
  static void abort(TYKO_SessionType inType) { report(inType, TYKO_SESSION_STATE_ABORTED, TYKO_ERR_CANCELLED); }

  // A session context that puts its name on the `released` list when it goes.
  static TYKO_SessionContext* context(const char* inName) {
    TYKO_SessionContext* made = TYKO_createSessionContext(inName, const_cast<char*>(inName));
    made->releaseData = [](void* inData) { self->released.lock()->push_back(static_cast<char*>(inData)); };
    return made;
  }

  Texts takeReleased() { return std::exchange(*released.lock(), {}); }

  static TYKO_Error requestClient(TYKO_SessionContext* inContext = nullptr) {
    return TYKO_triggerDMSession(nullptr, nullptr, nullptr, 0, inContext);
  }

  static TYKO_Error requestServer(const std::string& inMessage = "short", TYKO_SessionContext* inContext = nullptr,
                                  TYKO_NIAHandler inHandler = nullptr) {
    return TYKO_triggerNIADMSession(bytesOf(inMessage), static_cast<uint32_t>(inMessage.size()), inHandler, inContext);
  }

  static TYKO_Error requestBootstrap(TYKO_SessionContext* inContext = nullptr, TYKO_BootCallbacks inCallbacks = {},
                                     void* inCallbackContext = nullptr) {
    return TYKO_triggerBootstrapSession(nullptr, HUX_BOOT_PROFILE_WAP, TRG_SEC_USERPIN, "mac", bytesOf("boot"), 4,
                                        &inCallbacks, inCallbackContext, inContext);
  }

  static TYKO_Error requestDownload(TYKO_SessionContext* inContext = nullptr) {
    return TYKO_triggerDLSession("./Url", nullptr, nullptr, inContext);
  }

  // A stop that has a wake-up object needs a host thread.
  void stopWithHost() {
    const HostThread host(wakeUp);
    EXPECT_EQ(TYKO_stop(), TYKO_ERR_OK);
  }

  static inline FakeEngineTest* self;

  WakeUp wakeUp;
  TestEngine engine;
  Types types;
  int termCount = 0;
  std::function<void(const TRG_Data&)> onTrigger;
  Guarded<Texts> released;
};

}  // namespace tyko::test
