/*
 * Drives the engine through its public calls and collects what its session-state observer reports.
 * A TestEngine remembers whether it holds an engine, so create() and destroy() may be repeated.
 * The reports go to one guarded list that the instances share and a platform reset empties. The
 * markup helpers build a tree file, which start() must store before it creates the engine.
 */
#include "test_engine.h"

#include <utility>

#include "test_platform.h"
#include "test_storage.h"
#include "tyko_utl_error.h"

namespace tyko::test {
namespace {

Guarded<std::vector<SessionReport>> gReports;

const OnPlatformReset kReset([] { gReports.lock()->clear(); });

void recordReport(TYKO_SessionType inType, TYKO_SessionState inState, TYKO_Error inError, uint32_t,
                  TYKO_SessionContext**) {
  gReports.lock()->push_back({inType, inState, inError});
}

const std::string kAccessTypes = "<copy/><delete/><exec/><get/><replace/>";

}  // namespace

// The enumerators index both arrays, so the names must stand in the order of their values.
std::ostream& operator<<(std::ostream& ioStream, const SessionReport& inReport) {
  const char* const types[] = {"bootstrap", "DM session", "download"};
  const char* const states[] = {"started", "completed", "aborted"};
  return ioStream << types[inReport.type] << ' ' << states[inReport.state] << " (0x" << std::hex << inReport.error
                  << std::dec << ')';
}

std::vector<SessionReport> sessionReports() { return *gReports.lock(); }

// Reads and empties the list under one lock, so a report from another thread lands either in this
// result or in the next.
std::vector<SessionReport> takeSessionReports() { return std::exchange(*gReports.lock(), {}); }

std::string treeFile(const std::string& inChildren) {
  // The separator is an ampersand, escaped because the ACL stands inside XML.
  const std::string acl = "<acl>Add=*&amp;Copy=*&amp;Delete=*&amp;Exec=*&amp;Get=*&amp;Replace=*</acl>";
  return "<huxtree><version>1.02</version>\n" + interiorNode(".", acl + inChildren) + "</huxtree>\n";
}

std::string interiorNode(const std::string& inName, const std::string& inChildren) {
  return "<node><name>" + inName + "</name><add/>" + kAccessTypes + inChildren + "</node>\n";
}

std::string leafNode(const std::string& inName, const std::string& inValue, const std::string& inFormat) {
  return "<leaf><name>" + inName + "</name>" + kAccessTypes + "<format>" + inFormat + "</format><value>" + inValue +
         "</value></leaf>\n";
}

TYKO_Error TestEngine::create(void* inWakeUp) {
  if (exists_) return TYKO_ERR_OK;
  TYKO_TRY(TYKO_create(inWakeUp));
  // Set before the observer is registered, so that destroy() also ends an engine whose
  // registration failed.
  exists_ = true;
  return TYKO_registerSessionStateObserver(recordReport);
}

TYKO_Error TestEngine::start(const std::string& inTreeFile) {
  setStoredItem(TYKO_STORAGE_TYPE_TREE, inTreeFile);
  return start();
}

TYKO_Error TestEngine::start() {
  TYKO_TRY(create());
  return TYKO_start();
}

TYKO_Error TestEngine::restart() {
  destroy();
  return start();
}

void TestEngine::destroy() {
  if (std::exchange(exists_, false)) TYKO_destroy();
}

}  // namespace tyko::test
